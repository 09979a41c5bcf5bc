// SPDX-License-Identifier: GPL-3.0-or-later
// The floor of a status pass on Windows, as bare Win32 calls: for each byte, open
// the file sharing nothing, move that one byte, close it.
#include "floor.h"

#include <windows.h>

int floor_transfers(const wchar_t *path, const long long *offsets, int count, int write)
{
    int moved_in_all = 0;
    for (int i = 0; i < count; ++i) {
        HANDLE file = CreateFileW(path, write ? GENERIC_WRITE : GENERIC_READ, 0, NULL, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, NULL);
        OVERLAPPED at = {0};
        at.Offset = (DWORD)offsets[i];
        unsigned char byte = 1;
        DWORD moved = 0;
        if (write)
            WriteFile(file, &byte, 1, &moved, &at);
        else
            ReadFile(file, &byte, 1, &moved, &at);
        CloseHandle(file);
        moved_in_all += (int)moved;
    }
    return moved_in_all;
}
