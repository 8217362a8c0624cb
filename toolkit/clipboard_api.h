// The Windows clipboard and global-memory calls that putting a text on the
// clipboard makes, behind one interface so that a test can stand in for Windows.
#pragma once

#include <windows.h>

namespace vornelix::toolkit {

class ClipboardApi {
public:
    virtual ~ClipboardApi() = default;

    virtual BOOL openClipboard(HWND window) = 0;
    virtual BOOL closeClipboard() = 0;
    virtual HGLOBAL globalAlloc(UINT flags, SIZE_T bytes) = 0;
    virtual void* globalLock(HGLOBAL block) = 0;
    virtual BOOL globalUnlock(HGLOBAL block) = 0;
    virtual HGLOBAL globalFree(HGLOBAL block) = 0;
    virtual HANDLE setClipboardData(UINT format, HANDLE data) = 0;
    virtual DWORD getLastError() = 0;
};

// The one that calls Windows itself.
ClipboardApi& realClipboardApi();

}  // namespace vornelix::toolkit
