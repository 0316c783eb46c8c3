#pragma once
// Self-registering components: a shared library that exports these entry
// points with C linkage registers and unregisters itself, as the system's
// component libraries always did. `regsvr32` loads the library and calls them.
//
//   extern "C" VOX9_EXPORTA plataforma::HResultado DllRegisterServer();
//   extern "C" VOX9_EXPORTA plataforma::HResultado DllUnregisterServer();
//
// 0 means success; a negative value is a failure code.

#include <cstdint>

#if defined(_WIN32)
#define VOX9_EXPORTA __declspec(dllexport)
#else
#define VOX9_EXPORTA __attribute__((visibility("default")))
#endif

namespace plataforma {

using HResultado = int32_t;
using FuncionRegistro = HResultado (*)();

inline constexpr HResultado S_CORRECTO = 0;
inline constexpr HResultado E_FALLO = static_cast<HResultado>(0x80004005);

}  // namespace plataforma
