#pragma once
// The data layer's trace: connections opened and closed (passwords hidden),
// statements and their failures, transactions, the provider map in use.
// Off by default; on with QT_LOGGING_RULES="vox9.ado.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcAdo)
