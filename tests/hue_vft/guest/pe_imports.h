// The import table of a 32-bit PE file, read from the file itself: which
// DLLs it names and which functions it takes from each.
#pragma once
#include <string>
#include <vector>

struct ImportedDll {
    std::string name;
    std::vector<std::string> functions; // by name; an import by ordinal reads "#<ordinal>"
};

struct PeImports {
    bool read = false;     // the file was a well-formed 32-bit PE image
    std::string problem;   // why not, when it was not
    bool stripped = false; // no COFF symbol table
    std::vector<ImportedDll> dlls;
};

PeImports readPeImports(const std::string& path);
