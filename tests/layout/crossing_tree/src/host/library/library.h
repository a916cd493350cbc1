// The host library's own.
#pragma once
