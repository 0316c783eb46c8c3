#pragma once
// The launcher's settings line: how to reach the customer's database and
// which file to fetch, the same text whether it comes from the command line
// or from dervanto.ini:
//
//   [tipoConexion,provider,sid|]servidor,baseDatos,login,password,puerto[,carpeta[,carpetaLocal[,fichero[,accion[,segundos]]]]]
//
// and the three forms in which the launcher writes it back to dervanto.ini.

#include <conexion/ajustesConexion.h>

#include <QString>
#include <QStringList>

#include <cstdint>

struct LineaAjustes {
    int32_t tipoConexion = 1;   // without a first segment: 1 (SQL Server); 0 is read as 1
    QString provider;
    QString sid;
    QStringList parametros;     // after the "|", split at ","
    // The numbers of the line, each read once by the classic conversion that
    // checks it ("3306.0", "1e3" and "&HCEA" are numbers), and used as read.
    int32_t puerto = 0;         // position 4: a whole number from 0 to 65535
    double segundos = 0;        // position 9: seconds from 0 to 86400; 0 when empty or missing

    // Empty when the line can be used; otherwise the Spanish reason, for the
    // user. A line with fewer than five parameters has `pocosParametros` set
    // and no reason: the launcher ends silently on it.
    QString error;
    bool pocosParametros = false;

    bool valida() const { return error.isEmpty() && !pocosParametros; }
    QString parametro(int i) const { return i < parametros.size() ? parametros.at(i) : QString(); }
    bool tieneParametro(int i) const { return i < parametros.size(); }
    // More than eight parameters: an action code follows the fetch.
    bool tieneAccion() const { return parametros.size() > 8; }
    QString accion() const { return parametro(8); }
};

LineaAjustes analizaLineaAjustes(const QString& linea);

// The settings line a dervanto.ini holds: its lines, read as Windows-1252,
// joined into one (the launcher writes it in one line). False when the file
// cannot be read.
bool leeLineaIni(const QString& fichero, QString& linea);

// Why a line that is not valida() cannot be used, for the tools' messages
// (the launcher itself ends silently on a line that is too short).
QString motivoLineaNoValida(const LineaAjustes& l);

// What the download is given, with the defaults filled in.
struct Descarga {
    int32_t tipoConexion = 1;
    QString carpeta;        // "" = the store's root folder
    QString carpetaLocal;   // the launcher's folder when not given
    QString fichero;        // "vox9.exe" when not given
};
Descarga resuelveDescarga(const LineaAjustes& l, const QString& carpetaLanzador);

// The connection settings of the line, as a connection of type `tipoConexion`
// takes them (`password` in clear).
AjustesConexion ajustesConexion(const LineaAjustes& l, int32_t tipoConexion, const QString& password);

// The line dervanto.ini is rewritten with on every start: the five-parameter
// form keeps the type; the long form says type 1 (4 for an SQLite store). `passwordGuardada`
// is the stored (scrambled, hexadecimal) password.
QString lineaIniReescrita(const LineaAjustes& l, const Descarga& d, const QString& passwordGuardada);

// The line the host set-up form writes (note the "," before the "|").
QString lineaIniDesdeHost(int32_t posicionMotor, const QString& provider, const QString& sid,
                          const QString& servidor, const QString& baseDatos, const QString& login,
                          const QString& passwordGuardada, const QString& puerto,
                          const QString& aplicacion);

inline const QString kFicheroPorDefecto = QStringLiteral("vox9.exe");
