// Shared by design: the pure core.
#pragma once
