// Shared by design: the interface.
#pragma once
