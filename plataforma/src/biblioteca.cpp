/*
 * Finds the absolute path of the library or executable that contains a given address, asking the
 * Windows loader for the module holding it or, elsewhere, dladdr; a null address or one in no
 * loaded module gives an empty text.
 */
#include "plataforma/biblioteca.h"

#include <QFileInfo>

#ifdef Q_OS_WIN
#include <windows.h>

#include <vector>
#else
#include <dlfcn.h>
#endif

namespace plataforma {

QString rutaBibliotecaDe(const void* simbolo)
{
    if (!simbolo)
        return QString();
#ifdef Q_OS_WIN
    HMODULE modulo = nullptr;
    // With UNCHANGED_REFCOUNT the module is only looked up, so no handle has to be freed
    // afterwards.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(simbolo), &modulo) ||
        !modulo)
        return QString();
    // The name may pass MAX_PATH (long paths): grow until it fits.
    std::vector<wchar_t> nombre(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(modulo, nombre.data(), DWORD(nombre.size()));
        if (n == 0)
            return QString();
        // A truncated name comes back filling the whole buffer, so n below its size means the name
        // fit; otherwise the buffer doubles from MAX_PATH until it reaches 32768.
        if (n < nombre.size())
            return QFileInfo(QString::fromWCharArray(nombre.data(), int(n))).absoluteFilePath();
        if (nombre.size() >= 32768)
            return QString();
        nombre.resize(nombre.size() * 2);
    }
#else
    Dl_info info{};
    if (!dladdr(simbolo, &info) || !info.dli_fname || !*info.dli_fname)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absoluteFilePath();
#endif
}

}  // namespace plataforma
