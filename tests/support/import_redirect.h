// Redirects one import of a loaded module to a procedure of the test's own,
// by rewriting the module's import address table. Lets a test count, replace
// or fail what the module calls in other DLLs, as a host process sees it.
#pragma once
#include <windows.h>

// Returns the previous address, or null when the module does not import
// `name` from `dll` (compared without case).
void* redirectImport(HMODULE module, const char* dll, const char* name, void* replacement);

// Puts a redirected import back when it goes out of scope.
class ImportRedirect {
public:
    ImportRedirect(HMODULE module, const char* dll, const char* name, void* replacement)
        : module_(module), dll_(dll), name_(name), original_(redirectImport(module, dll, name, replacement)) {}
    ~ImportRedirect() {
        if (original_ != nullptr)
            redirectImport(module_, dll_, name_, original_);
    }
    ImportRedirect(const ImportRedirect&) = delete;
    ImportRedirect& operator=(const ImportRedirect&) = delete;
    void* original() const { return original_; }
    explicit operator bool() const { return original_ != nullptr; }

private:
    HMODULE module_;
    const char* dll_;
    const char* name_;
    void* original_;
};
