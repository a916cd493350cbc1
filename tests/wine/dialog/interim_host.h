// TEMPORARY, until our Vft32.dll has its preview dialog: stands in for the
// host's PreviewDlgProc, control classes and control set-up so that the
// module's dialog procedure can be driven. Does nothing when the library
// registers its own control classes.
#pragma once

class InterimHost {
public:
    InterimHost();
    ~InterimHost();
    InterimHost(const InterimHost&) = delete;
    InterimHost& operator=(const InterimHost&) = delete;
    static bool hostDialogAvailable();

private:
    bool active_ = false;
};
