#pragma once
// The connection class's trace: which engine and server a connection opens
// (never the password), how a failed statement was classified (time-out,
// lost connection, protocol), reconnections, driver messages and the error
// rows that could not be written. Off by default; on with
// QT_LOGGING_RULES="vox9.conexion.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcConexion)
