#pragma once
// Self-registration of the report library and creation of its classes
// through the component registry.
//
// The library exports the four self-registration entry points with C
// linkage. `regsvr32 librolvex.so.9` calls DllRegisterServer, `regsvr32 /u`
// calls DllUnregisterServer.
//
// Component registry: one per user, a UTF-8 text file at
//   $VOX9_COMPONENTES                            (the file itself) when set,
//   else $XDG_CONFIG_HOME/vox9/componentes.ini   when XDG_CONFIG_HOME is set,
//   else ~/.config/vox9/componentes.ini.
// One section per type library and one per creatable class:
//
//   [TypeLib {6A0D5E3B-7C41-4B8E-9F12-3D5A2C7E9B40}]
//   Descripcion=Librería de Impresión DIdoriv
//   Biblioteca=/opt/vox9/lib/librolvex.so.9.1.0
//   Version=9.1
//
//   [CLSID {6A0D5E3B-7C41-4B8E-9F12-3D5A2C7E9B41}]
//   Clase=dIdoriv
//   ProgID=Rolvex.dIdoriv
//   Biblioteca=/opt/vox9/lib/librolvex.so.9.1.0
//   TypeLib={6A0D5E3B-7C41-4B8E-9F12-3D5A2C7E9B40}
//
// Registering writes (or rewrites) the library's sections and keeps every
// other section and comment of the file; unregistering removes exactly the
// library's sections. The class identifiers below never change between builds.

#include <rolvex/rolvex_export.h>

#include <plataforma/componente.h>

#include <QString>

#include <memory>
#include <optional>

class QWidget;

extern "C" {
VOX9_EXPORTA plataforma::HResultado DllRegisterServer();
VOX9_EXPORTA plataforma::HResultado DllUnregisterServer();
// clsid: "{...}" as in the registry. On success *fabrica is a
// rolvex::FabricaClase* that lives as long as the library stays loaded.
VOX9_EXPORTA plataforma::HResultado DllGetClassObject(const char* clsid, void** fabrica);
// 0 when no object of the library is alive and no factory is locked,
// rolvex::S_NO (1) otherwise.
VOX9_EXPORTA plataforma::HResultado DllCanUnloadNow();
}

namespace rolvex {

class dIdoriv;
class cObjetos;
class cObjeto;
class RolvexPreview;

inline constexpr plataforma::HResultado S_NO = 1;
inline constexpr plataforma::HResultado E_CLASE_NO_DISPONIBLE =
    static_cast<plataforma::HResultado>(0x80040111);
inline constexpr plataforma::HResultado E_PUNTERO = static_cast<plataforma::HResultado>(0x80004003);

inline constexpr const char* libidRolvex = "{6A0D5E3B-7C41-4B8E-9F12-3D5A2C7E9B40}";
inline constexpr const char* clsidDIdoriv = "{6A0D5E3B-7C41-4B8E-9F12-3D5A2C7E9B41}";
inline constexpr const char* clsidCObjetos = "{6A0D5E3B-7C41-4B8E-9F12-3D5A2C7E9B42}";
inline constexpr const char* clsidCObjeto = "{6A0D5E3B-7C41-4B8E-9F12-3D5A2C7E9B43}";
inline constexpr const char* clsidRolvexPreview = "{6A0D5E3B-7C41-4B8E-9F12-3D5A2C7E9B44}";

// Path of the registry file in force (see above).
ROLVEX_EXPORT QString ficheroRegistroComponentes();

// The class factory DllGetClassObject hands out.
class ROLVEX_EXPORT FabricaClase {
public:
    virtual const char* clase() const = 0;  // "dIdoriv", "cObjetos", "cObjeto", "RolvexPreview"
    virtual const char* clsid() const = 0;
    // A new object the caller owns and deletes as the class it is. `padre`
    // is the parent window of a RolvexPreview; the other classes ignore it.
    virtual void* creaInstancia(QWidget* padre = nullptr) const = 0;
    // While locked the library answers DllCanUnloadNow with S_NO.
    virtual void bloquea(bool bloquear) = 0;

protected:
    ~FabricaClase() = default;
};

// One class as the registry file records it.
struct ClaseRegistrada {
    QString clsid;
    QString clase;
    QString progId;
    QString biblioteca;
};

// Looks a class up by name ("dIdoriv") or ProgID ("Rolvex.dIdoriv").
ROLVEX_EXPORT std::optional<ClaseRegistrada> buscaClaseRegistrada(const QString& claseOProgId);

// Creates an object through the registry: reads the file, loads the library
// it names, asks it for the class factory and creates one object. Null when
// the class is not registered, the library cannot be loaded or has no
// factory for it; `error` (when given) then says why. The library stays
// loaded for the rest of the process.
ROLVEX_EXPORT void* creaObjetoRegistrado(const QString& claseOProgId, const char* claseEsperada,
                           QWidget* padre = nullptr, QString* error = nullptr);

template <class T> struct NombreClase;
template <> struct NombreClase<dIdoriv> { static constexpr const char* valor = "dIdoriv"; };
template <> struct NombreClase<cObjetos> { static constexpr const char* valor = "cObjetos"; };
template <> struct NombreClase<cObjeto> { static constexpr const char* valor = "cObjeto"; };
template <> struct NombreClase<RolvexPreview> { static constexpr const char* valor = "RolvexPreview"; };

// Typed form: the registered class must be T (a class name that names
// another class gives null and an error).
template <class T>
std::unique_ptr<T> creaObjeto(const QString& claseOProgId, QWidget* padre = nullptr,
                              QString* error = nullptr)
{
    return std::unique_ptr<T>(static_cast<T*>(
        creaObjetoRegistrado(claseOProgId, NombreClase<T>::valor, padre, error)));
}

}  // namespace rolvex
