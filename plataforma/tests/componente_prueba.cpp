// A self-registering component for the regsvr32 tests: it writes what was
// asked into the file named by VOX9_COMPONENTE_MARCA, and fails when
// VOX9_COMPONENTE_FALLA is set.
#include <plataforma/componente.h>

#include <cstdio>
#include <cstdlib>

namespace {

plataforma::HResultado anota(const char* que)
{
    if (std::getenv("VOX9_COMPONENTE_FALLA"))
        return plataforma::E_FALLO;
    const char* ruta = std::getenv("VOX9_COMPONENTE_MARCA");
    if (!ruta)
        return plataforma::E_FALLO;
    FILE* f = std::fopen(ruta, "a");
    if (!f)
        return plataforma::E_FALLO;
    std::fprintf(f, "%s\n", que);
    std::fclose(f);
    return plataforma::S_CORRECTO;
}

}  // namespace

extern "C" VOX9_EXPORTA plataforma::HResultado DllRegisterServer()
{
    return anota("registrado");
}

extern "C" VOX9_EXPORTA plataforma::HResultado DllUnregisterServer()
{
    return anota("desregistrado");
}
