// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <wchar.h>

#ifdef __cplusplus
extern "C" {
#endif

// count bytes at offsets, each opened, moved and closed on its own. Returns how
// many moved: a floor of failed opens would flatter nothing but itself.
int floor_transfers(const wchar_t *path, const long long *offsets, int count, int write);

#ifdef __cplusplus
}
#endif
