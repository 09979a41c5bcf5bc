// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "OpenDialog.h"

#include <QString>

#include <utility>

namespace HookDetail {
template<typename T>
struct Identity
{
    using Type = T;
};
} // namespace HookDetail

// Installs a test hook for as long as it lives; its end brings back the real
// behaviour. HookGuard guard(&TApplication::SetExceptionHook, [](...) { ... });
template<typename Hook>
class HookGuard
{
public:
    using Setter = void (*)(Hook);

    HookGuard(Setter set, typename HookDetail::Identity<Hook>::Type hook)
        : m_set(set)
    {
        m_set(std::move(hook));
    }
    ~HookGuard() { m_set(Hook()); }
    HookGuard(const HookGuard &) = delete;
    HookGuard &operator=(const HookGuard &) = delete;

private:
    Setter m_set;
};

// Open-dialog answers: the user confirms fileName on the given filter, or cancels.
inline TOpenDialog::ExecuteHook confirmFile(const QString &fileName, int filterIndex = 1)
{
    return [fileName, filterIndex](TOpenDialog &dialog) {
        dialog.SetFileName(fileName);
        dialog.SetFilterIndex(filterIndex);
        return true;
    };
}

inline TOpenDialog::ExecuteHook cancelDialog()
{
    return [](TOpenDialog &) { return false; };
}
