// The module's own, found beside the file that includes it.
#pragma once
