/*
 * Collects the data for one database connection: the engine (a combo row from 0 to 4), a local or
 * a remote server, the database, the login, the password typed twice, the port, the provider, the
 * SID and the application. Choosing an engine shows or hides the port and SID groups and fills in
 * defaults, and the radio buttons enable one server box at a time. faltasDatos lists every problem
 * with the entries; aceptar closes only when that list is empty, and pideEnTerminal asks the same
 * questions on a terminal until it is. obtenerInformacionTorvask fills the form from a central
 * directory and then writes start.cfg. seAcepto_ records the outcome for callers.
 */
#include "conexion/fHost.h"

#include "conexion/aConexion.h"
#include "conexion/fDatosConexionTorvask.h"

#include <comun/modTorvask1.h>
#include <comun/servidorCentral.h>
#include <plataforma/aplicacion.h>
#include <plataforma/error.h>
#include <plataforma/interaccion.h>
#include <plataforma/sistema.h>
#include <plataforma/terminal.h>
#include <plataforma/texto1252.h>

#include <QComboBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdio>

namespace {

// These are the combo's row indices. They must follow the order of addItems in the constructor,
// because the directory's tipoConexion value is used directly as a row index.
constexpr int kAccess = 0;
constexpr int kSqlServer = 1;
constexpr int kMySql = 2;
constexpr int kOracle = 3;
constexpr int kSqlite = 4;

// A function-local static that holds the adjustment installed by estableceAjusteDirectorio. It is
// built empty on first use. While it tests false, obtenerInformacionTorvask uses
// ajusteDirectorioPorDefecto instead.
fHost::AjusteDirectorio& ajusteInstalado()
{
    static fHost::AjusteDirectorio ajuste;
    return ajuste;
}

// Parents the box to padre and names it, so the box can be found by object name.
QLineEdit* caja(QWidget* padre, const char* nombre, const QString& texto = QString())
{
    auto* t = new QLineEdit(texto, padre);
    t->setObjectName(QLatin1String(nombre));
    return t;
}

// Wraps a single widget in a titled group box, so that hiding the group (port, SID, application)
// hides both the title and the box.
QGroupBox* grupo(QWidget* padre, const char* nombre, const QString& titulo, QWidget* contenido)
{
    auto* g = new QGroupBox(titulo, padre);
    g->setObjectName(QLatin1String(nombre));
    auto* l = new QHBoxLayout(g);
    l->addWidget(contenido);
    return g;
}

// A text box enabled with a white background, or disabled with the
// button-face colour.
void habilita(QLineEdit* t, bool si)
{
    t->setEnabled(si);
    QPalette p = t->palette();
    // The palette is copied, changed and set back, because palette() returns a const reference.
    // The disabled colour is read before anything is changed.
    p.setColor(QPalette::Base, si ? QColor(Qt::white) : t->palette().color(QPalette::Button));
    t->setPalette(p);
}

// The port as the launcher reads it back: a whole number from 0 to 65535, in
// any form the classic conversion takes ("1433", "1433.0", "&H599").
bool puertoValido(const QString& texto)
{
    try {
        // aDoble throws plataforma::Error on text it cannot convert, and the catch turns that into
        // false. For example, "1433.5" fails the whole-number test, "70000" is above 65535, and
        // isfinite rules out infinities and NaN.
        const double d = plataforma::Variant(texto).aDoble();
        return std::isfinite(d) && d == std::floor(d) && d >= 0 && d <= 65535;
    } catch (const plataforma::Error&) {
        return false;
    }
}

QString texto(const plataforma::Variant& v)
{
    return v.aTextoONulo();
}

}  // namespace

// carpetaLanzador is the program's folder. obtenerInformacionTorvask writes start.cfg there.
fHost::fHost(QWidget* padre) : QDialog(padre), carpetaLanzador(plataforma::carpetaPrograma())
{
    setObjectName(QStringLiteral("fHost"));
    setWindowTitle(QStringLiteral("Datos de Conexión"));
    setModal(true);

    cTipoConexion = new QComboBox(this);
    cTipoConexion->setObjectName(QStringLiteral("cTipoConexion"));
    cTipoConexion->addItems({QStringLiteral("MS Access"), QStringLiteral("SQL Server"), QStringLiteral("MySQL"),
                             QStringLiteral("ORACLE"), QStringLiteral("SQLite")});
    // The dialog starts with no engine chosen, so faltasDatos complains until one is picked. The
    // index signal is not connected yet, so no defaults are applied here.
    cTipoConexion->setCurrentIndex(-1);

    fServidor = new QGroupBox(this);
    fServidor->setObjectName(QStringLiteral("fServidor"));
    oServidorLocal = new QRadioButton(QStringLiteral("Local:"), fServidor);
    oServidorLocal->setObjectName(QStringLiteral("oServidorLocal"));
    oServidorRemoto = new QRadioButton(QStringLiteral("Remoto:"), fServidor);
    oServidorRemoto->setObjectName(QStringLiteral("oServidorRemoto"));
    auto* opciones = new QVBoxLayout(fServidor);
    opciones->addWidget(oServidorLocal);
    opciones->addWidget(oServidorRemoto);
    tServidorLocal = caja(this, "tServidorLocal");
    tServidorRemoto = caja(this, "tServidorRemoto");

    tBaseDatos = caja(this, "tBaseDatos");
    tLogin = caja(this, "tLogin");
    tPassword = caja(this, "tPassword");
    tPassword->setEchoMode(QLineEdit::Password);
    tPassword2 = caja(this, "tPassword2");
    tPassword2->setEchoMode(QLineEdit::Password);
    // The port box starts with text and its group visible. Until an engine hides the group, the
    // port is validated.
    tPuerto = caja(this, "tPuerto", QStringLiteral("1433"));
    fPuerto = grupo(this, "fPuerto", QStringLiteral("Puerto"), tPuerto);
    tProvider = caja(this, "tProvider");
    tSid = caja(this, "tSid");
    fOracle = grupo(this, "fOracle", QStringLiteral("SID:"), tSid);
    // The SID group stays hidden until engine 3 is chosen.
    fOracle->setVisible(false);
    // This default stays unless the directory returns a non-null ejecutable.
    tAplicacion = caja(this, "tAplicacion", QStringLiteral("vox9.exe"));
    fAplicacion = grupo(this, "fAplicacion", QStringLiteral("Aplicación:"), tAplicacion);

    bObtenerInformacionTorvask = new QPushButton(QStringLiteral("Obtener información de acceso"), this);
    bObtenerInformacionTorvask->setObjectName(QStringLiteral("bObtenerInformacionTorvask"));
    bAceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    bAceptar->setObjectName(QStringLiteral("bAceptar"));
    bAceptar->setDefault(true);
    bCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    bCancelar->setObjectName(QStringLiteral("bCancelar"));

    auto* rejilla = new QGridLayout;
    int fila = 0;
    rejilla->addWidget(new QLabel(QStringLiteral("Conexion:"), this), fila, 0);
    rejilla->addWidget(cTipoConexion, fila++, 1);
    auto* servidores = new QVBoxLayout;
    servidores->addWidget(tServidorLocal);
    servidores->addWidget(tServidorRemoto);
    rejilla->addWidget(fServidor, fila, 0);
    rejilla->addLayout(servidores, fila++, 1);
    // Each pair becomes a label in column 0 and its box in column 1, on successive rows.
    const std::pair<const char*, QLineEdit*> filas[] = {
        {"Base de Datos", tBaseDatos}, {"Login", tLogin}, {"Password", tPassword}, {"Repita Password", tPassword2},
        {"Proveedor:", tProvider}};
    for (const auto& [etiqueta, t] : filas) {
        rejilla->addWidget(new QLabel(QString::fromUtf8(etiqueta), this), fila, 0);
        rejilla->addWidget(t, fila++, 1);
    }
    // The three groups span both columns of the grid.
    rejilla->addWidget(fPuerto, fila++, 0, 1, 2);
    rejilla->addWidget(fOracle, fila++, 0, 1, 2);
    rejilla->addWidget(fAplicacion, fila++, 0, 1, 2);
    auto* botones = new QHBoxLayout;
    botones->addWidget(bObtenerInformacionTorvask);
    botones->addStretch();
    botones->addWidget(bAceptar);
    botones->addWidget(bCancelar);
    auto* todo = new QVBoxLayout(this);
    todo->addLayout(rejilla);
    todo->addLayout(botones);

    // The radio button is checked before toggled is connected, so eligeServidor is called by hand
    // once to set the enabled state and the colours.
    oServidorLocal->setChecked(true);
    eligeServidor();

    // The signal also fires on changes made in code, such as the one in pideEnTerminal. It does
    // not fire when the index stays the same, which is why obtenerInformacionTorvask calls the
    // handler explicitly.
    connect(cTipoConexion, &QComboBox::currentIndexChanged, this, [this] { cTipoConexion_Click(); });
    // The two radio buttons share the same parent and are exclusive, so checking the remote one
    // also toggles the local one. One connection therefore covers both.
    connect(oServidorLocal, &QRadioButton::toggled, this, [this] { eligeServidor(); });
    connect(bObtenerInformacionTorvask, &QPushButton::clicked, this, [this] { obtenerInformacionTorvask(); });
    connect(bAceptar, &QPushButton::clicked, this, [this] { aceptar(); });
    connect(bCancelar, &QPushButton::clicked, this, [this] { cancelar(); });
}

void fHost::cTipoConexion_Click()
{
    // With no engine (-1), the SID group is hidden, the provider is cleared and the default branch
    // leaves the port as it is.
    const int motor = cTipoConexion->currentIndex();
    fOracle->setVisible(motor == kOracle);
    // Engine 3 returns early so the clear below cannot wipe the provider it has just set. Its port
    // group is shown with its own default.
    if (motor == kOracle) {
        tProvider->setText(QStringLiteral("OraOLEDB.Oracle"));
        fPuerto->setVisible(true);
        tPuerto->setText(QStringLiteral("1521"));
        return;
    }
    // Every other engine clears the provider, including one the user typed. For example, index 2
    // empties the provider, sets its port and shows the group, while index 0 or 4 hides the port
    // and empties it.
    tProvider->clear();
    switch (motor) {
    case kSqlServer:
        tPuerto->setText(QStringLiteral("1433"));
        fPuerto->setVisible(true);
        break;
    case kMySql:
        tPuerto->setText(QStringLiteral("3306"));
        fPuerto->setVisible(true);
        break;
    case kAccess:
    case kSqlite:
        // Database files: no server to reach, so no port.
        fPuerto->setVisible(false);
        tPuerto->clear();
        break;
    default:
        break;
    }
}

void fHost::eligeServidor()
{
    const bool local = oServidorLocal->isChecked();
    habilita(tServidorLocal, local);
    habilita(tServidorRemoto, !local);
}

QString fHost::servidor() const
{
    // Returns the text of the server box whose option is checked, untrimmed.
    return oServidorLocal->isChecked() ? tServidorLocal->text() : tServidorRemoto->text();
}

bool fHost::conPuerto() const
{
    // isHidden is used rather than isVisible. isVisible is false whenever the dialog itself is not
    // shown, as in terminal mode or before exec; isHidden reflects only an explicit hide.
    return !fPuerto->isHidden();
}

QString fHost::faltasDatos() const
{
    // Problems are separated by "\r". The terminal path turns these into "\n".
    const QString fin = QStringLiteral("\r");
    QString faltas;
    if (cTipoConexion->currentIndex() < 0)
        faltas += QStringLiteral("·No se seleccionó tipo de conexión.") + fin;
    // Only the box of the checked option counts, and it must not be blank after trimming.
    if (!((oServidorRemoto->isChecked() && !tServidorRemoto->text().trimmed().isEmpty()) ||
          (oServidorLocal->isChecked() && !tServidorLocal->text().trimmed().isEmpty())))
        faltas += QStringLiteral("·Dirección del servidor Nula.") + fin;
    if (tBaseDatos->text().trimmed().isEmpty())
        faltas += QStringLiteral("·Base de datos nula.") + fin;
    if (tLogin->text().trimmed().isEmpty())
        faltas += QStringLiteral("·Login de acceso nula.") + fin;
    // The passwords are compared exactly, without trimming. Two empty passwords pass.
    if (tPassword->text() != tPassword2->text())
        faltas += QStringLiteral("·Los passwords introducidos no coinciden.") + fin;
    // The file engines hide and empty the port: it is checked only where it
    // is asked for, or no Access or SQLite entry could ever be accepted.
    if (conPuerto() && !puertoValido(tPuerto->text()))
        faltas += QStringLiteral("·Nº de Puerto incorrecto.") + fin;
    // dervanto.ini keeps these fields in one line separated by "," after a
    // "|": either character inside one would cut it into other fields.
    for (const QLineEdit* t : {tServidorLocal, tServidorRemoto, tBaseDatos, tLogin, tProvider, tSid, tAplicacion})
        if (t->text().contains(QLatin1Char(',')) || t->text().contains(QLatin1Char('|'))) {
            // The break adds this message only once, however many boxes contain the characters.
            // The password and port boxes are not in the list.
            faltas += QStringLiteral("·Los datos no pueden contener «,» ni «|».") + fin;
            break;
        }
    // An empty result means every check passed.
    return faltas;
}

bool fHost::validaDatos()
{
    const QString faltas = faltasDatos();
    if (faltas.isEmpty())
        return true;
    // All the problems are shown in one message under the product name.
    plataforma::interaccion().mensaje(plataforma::nombreProducto(), faltas, plataforma::Icono::Ninguno);
    return false;
}

void fHost::aceptar()
{
    // When validation fails, the dialog stays open and seAcepto_ is left unchanged.
    if (!validaDatos())
        return;
    seAcepto_ = true;
    accept();
}

void fHost::cancelar()
{
    // seAcepto_ is cleared before reject, so a caller that reads it after exec sees false.
    seAcepto_ = false;
    reject();
}

bool fHost::pideEnTerminal()
{
    // seAcepto_ is cleared first, so every early return (a failed read) reports "not accepted".
    seAcepto_ = false;
    // One answer into a box; an empty answer keeps what the box holds (shown
    // in brackets), except for the passwords, where empty is an answer.
    auto pide = [](const QString& etiqueta, QLineEdit* caja, bool oculta = false) {
        // The prompt shows the current value in brackets. For example, if tBaseDatos holds
        // "gestion", the prompt is "Base de Datos [gestion] ". Hidden answers never show it.
        const QString actual = oculta || caja->text().isEmpty() ? QString() : QStringLiteral(" [") + caja->text() + QLatin1Char(']');
        QString respuesta;
        // When leeDelTerminal reports failure, the lambda returns false and pideEnTerminal gives
        // up entirely.
        if (!plataforma::leeDelTerminal(etiqueta + actual + QLatin1Char(' '), respuesta, oculta))
            return false;
        if (oculta || !respuesta.isEmpty())
            caja->setText(respuesta);
        return true;
    };
    // Each pass asks every question again, offering the previous answers as defaults, until
    // faltasDatos finds nothing.
    for (;;) {
        QStringList motores;
        for (int i = 0; i < cTipoConexion->count(); ++i)
            motores << QString::number(i) + QLatin1Char(' ') + cTipoConexion->itemText(i);
        QString motor;
        if (!plataforma::leeDelTerminal(QStringLiteral("Conexion: (") + motores.join(QStringLiteral(", ")) +
                                            QStringLiteral(") "),
                                        motor))
            return false;
        bool ok = false;
        const int n = motor.trimmed().toInt(&ok);
        // A non-number or an out-of-range number becomes -1, which faltasDatos reports, and the
        // loop asks again. A real change of index fires cTipoConexion_Click, so that engine's
        // defaults show in brackets in the questions that follow.
        cTipoConexion->setCurrentIndex(ok && n >= 0 && n < cTipoConexion->count() ? n : -1);
        // Only the local server is asked for on the terminal; the remote box is never used here.
        oServidorLocal->setChecked(true);
        if (!pide(QStringLiteral("Local:"), tServidorLocal) || !pide(QStringLiteral("Base de Datos"), tBaseDatos) ||
            !pide(QStringLiteral("Login"), tLogin) || !pide(QStringLiteral("Password"), tPassword, true) ||
            !pide(QStringLiteral("Repita Password"), tPassword2, true))
            return false;
        // The port is asked for only when the engine keeps the port group, and the SID only for
        // engine 3. Both checks work without showing the dialog, because they rely on isHidden.
        if (conPuerto() && !pide(QStringLiteral("Puerto"), tPuerto))
            return false;
        if (!pide(QStringLiteral("Proveedor:"), tProvider))
            return false;
        if (!fOracle->isHidden() && !pide(QStringLiteral("SID:"), tSid))
            return false;
        if (!pide(QStringLiteral("Aplicación:"), tAplicacion))
            return false;
        QString faltas = faltasDatos();
        if (faltas.isEmpty()) {
            seAcepto_ = true;
            return true;
        }
        // The problems are printed one per line, then the loop starts again.
        faltas.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        std::fputs(faltas.toLocal8Bit().constData(), stdout);
        std::fflush(stdout);
    }
}

void fHost::estableceAjusteDirectorio(AjusteDirectorio ajuste)
{
    // The adjustment is kept in the function-local static for the rest of the program. It replaces
    // ajusteDirectorioPorDefecto in obtenerInformacionTorvask.
    ajusteInstalado() = std::move(ajuste);
}

void fHost::ajusteDirectorioPorDefecto(aConexion& c)
{
    // The host and port come from splitting servidorCentral(). The engine is 1, and the database,
    // login and password are fixed.
    const DireccionServidor d = separaServidorCentral(servidorCentral());
    c.tipoConexion(1);
    c.servidor(d.anfitrion);
    c.baseDatos(QStringLiteral("dervanto"));
    c.login(QStringLiteral("dervanto"));
    c.Password(QStringLiteral("pe_n_drak_QWX7"));
    c.puerto(d.puerto);
}

void fHost::obtenerInformacionTorvask()
{
    aConexion central;
    // An installed adjustment replaces the default completely; the two are never combined.
    if (ajusteInstalado())
        ajusteInstalado()(central);
    else
        ajusteDirectorioPorDefecto(central);
    // Only a failed open matters here: the directory is only read, so what
    // conecta reads after opening (edition, language) is not needed.
    central.conecta(true);
    // If the open fails, the user is shown the connection's error text and nothing in the form
    // changes.
    if (!central.conexionAbierta()) {
        plataforma::interaccion().mensaje(QStringLiteral("Objeto AConexion"),
                                          QStringLiteral("Error abriendo la base de datos.\r") +
                                              central.mensajeErrorConexion(),
                                          plataforma::Icono::Ninguno);
        return;
    }

    aConexion::Recordset fila;
    QString aplicacion;
    try {
        for (;;) {
            // A new dialog is made on each pass, so every attempt starts with empty boxes.
            fDatosConexionTorvask datos(this);
            datos.exec();
            if (!datos.seAcepto())
                return;
            const QString referencia = datos.tRefCliente->text();
            const QString clave = datos.tClaveInstalacion->text();
            aplicacion = datos.tAplicacion->text();
            // An empty reference or key ends the lookup with the form untouched and no start.cfg
            // written.
            if (referencia.isEmpty() || clave.isEmpty())
                return;

            // Every typed text goes in as the engine's literal (quotes doubled).
            aConexion::Recordset cliente = central.con().Execute(
                QStringLiteral("SELECT codCliente FROM tClientesV9 ") + QStringLiteral(" WHERE refCliente=") +
                    central.literal(referencia.trimmed()) + QStringLiteral(" AND claveInstalacion=") +
                    central.literal(clave.trimmed()),
                nullptr, ado::adOptionUnspecified);
            // A null recordset, or one with no row, means there is no matching client. The message
            // is shown and the loop asks again.
            if (!cliente || cliente->Eof()) {
                modTorvask1::mensajeAplicacion(QStringLiteral("No se encuentra ningún cliente con referencia: ") +
                                               referencia + QStringLiteral(" y la clave de instalación introducida."));
                continue;
            }
            const plataforma::Variant codCliente = cliente->Fields().Item(QStringLiteral("codCliente")).Value();
            // The databases linked to the typed application for that client are read. Only the
            // first row returned is used.
            fila = central.con().Execute(
                QStringLiteral("SELECT tb.*,ta.ejecutable,ta.productName,ta.respaldo ") +
                    QStringLiteral(" FROM tBasesDatos tb INNER JOIN tAplicacionBaseDatos tap ") +
                    QStringLiteral(" ON tb.codBaseDatos=tap.codBaseDatos INNER JOIN tAplicaciones ta ON ") +
                    QStringLiteral(" tap.codAplicacion=ta.codAplicacion WHERE ta.aplicacion=") +
                    central.literal(aplicacion.trimmed()) + QStringLiteral(" ") + QStringLiteral(" AND codCliente=") +
                    aConexion::numero(codCliente),
                nullptr, ado::adOptionUnspecified);
            if (!fila || fila->Eof()) {
                modTorvask1::mensajeAplicacion(
                    QStringLiteral("No se existe aplicación asociada al cliente seleccionado con el nombre: ") +
                    aplicacion);
                continue;
            }
            // The loop is left with fila on the first matching row.
            break;
        }

        // campo reads a column from fila's current row.
        auto campo = [&fila](const char* nombre) { return fila->Fields().Item(QLatin1String(nombre)).Value(); };
        // A null server stops the lookup before any box is changed and before start.cfg is
        // written.
        if (campo("servidor").esNull()) {
            modTorvask1::mensajeAplicacion(
                QStringLiteral("El directorio central no indica el servidor de la aplicación ") + aplicacion +
                QStringLiteral(". Consulte con su proveedor de Software."));
            return;
        }
        const plataforma::Variant tipo = campo("tipoConexion");
        // The stored type is used directly as the combo row; null means no engine.
        cTipoConexion->setCurrentIndex(tipo.esNull() ? -1 : tipo.aEntero32());
        // The handler is called explicitly so the defaults are applied even when the index did not
        // change. Because it runs before the provider and port are filled, the directory's values
        // override those defaults.
        cTipoConexion_Click();
        tProvider->setText(texto(campo("provider")));
        tSid->setText(texto(campo("sid")));
        tServidorRemoto->setText(texto(campo("servidor")));
        tServidorLocal->setText(texto(campo("servidorLocal")));
        tBaseDatos->setText(texto(campo("baseDatos")));
        tLogin->setText(texto(campo("login")));
        // Both password boxes get the same value, so the comparison in faltasDatos passes.
        tPassword->setText(texto(campo("Password")));
        tPassword2->setText(texto(campo("Password")));
        tPuerto->setText(texto(campo("puerto")));
        // A null ejecutable keeps whatever the application box already holds.
        const plataforma::Variant ejecutable = campo("ejecutable");
        if (!ejecutable.esNull())
            tAplicacion->setText(texto(ejecutable));
    } catch (const plataforma::Error& e) {
        modTorvask1::mensajeAplicacion(QStringLiteral("No se pudo consultar el directorio central.\r") + e.descripcion());
        return;
    }

    // start.cfg is written only after a complete fill; the result of the write is ignored.
    escribeStartCfg(carpetaLanzador);
}

QStringList lineasStartCfg()
{
    const QStringList texto{QStringLiteral("#Fichero de configuración del cliente VOX 9"),
                            QStringLiteral("#Tipo de Punto (venta,administracion)"),
                            QStringLiteral("tipoPunto=administracion"), QStringLiteral("tipoPerfil=variable"),
                            QStringLiteral("permiso=general")};
    // The first line is a control code computed from the five text lines joined with no separator,
    // so changing any of those lines changes the code. The list ends with an empty entry.
    return QStringList{modTorvask1::codigoControl(texto.join(QString()))} + texto + QStringList{QString()};
}

bool escribeStartCfg(const QString& carpeta)
{
    const QString ruta = plataforma::rutaEn(carpeta, QStringLiteral("start.cfg"));
    // An existing start.cfg is never overwritten; this returns false. It also returns false when
    // escribeLineas1252 fails.
    if (QFileInfo::exists(ruta))
        return false;
    return plataforma::escribeLineas1252(ruta, lineasStartCfg());
}
