#pragma once
// A catalogue for the engines that cannot run here: it records every query
// and statement the schema members send, and answers each query whose text
// starts with a given beginning with the rows of a SQLite query on a real
// connection (so the answers are real result sets, filterable and typed).
// Queries without an answer give no rows. `respuestas` should be a
// connection of its own, so that the answers do not mix with what the
// connection under test sends.

#include <conexion/aConexion.h>
#include <motores/motor.h>

#include <ado/recordset.h>

#include <QList>
#include <QPair>

#include <ostream>

// Readable texts in the tests' failure messages.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

class CatalogoGuionado : public motores::Catalogo {
public:
    CatalogoGuionado(aConexion& respuestas, int32_t tipo, QString login = {})
        : sqlite_(respuestas), tipo_(tipo), login_(std::move(login)) {}

    void responde(const QString& comienzo, const QString& consultaSqlite)
    {
        respuestas_.append({comienzo, consultaSqlite});
    }

    std::shared_ptr<ado::Recordset> consulta(const QString& sql) override
    {
        consultas.append(sql);
        QString respuesta = QStringLiteral("SELECT NULL AS nada WHERE 0");
        for (const auto& r : std::as_const(respuestas_))
            if (sql.startsWith(r.first)) {
                respuesta = r.second;
                break;
            }
        auto rs = std::make_shared<ado::Recordset>();
        rs->setCursorLocation(ado::adUseClient);
        rs->Open(respuesta, sqlite_.con(), ado::adOpenStatic, ado::adLockReadOnly);
        return rs;
    }
    void ejecuta(const QString& sql) override { ejecutadas.append(sql); }
    std::shared_ptr<ado::Recordset> esquemaTablas() override { return sqlite_.con().OpenSchema(ado::adSchemaTables); }
    int32_t tipoConexion() const override { return tipo_; }
    QString login() const override { return login_; }

    QStringList consultas;
    QStringList ejecutadas;

private:
    aConexion& sqlite_;
    int32_t tipo_;
    QString login_;
    QList<QPair<QString, QString>> respuestas_;
};
