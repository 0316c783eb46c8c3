#pragma once
// The launcher's traces, off by default:
//   vox9.lanzador  where the settings line came from, what is fetched where,
//                  the action started and the exit code (never the password)
//   vox9.almacen   the file store: fetches and uploads (blocks, bytes, time),
//                  folders created, files removed, what a mirror skips
// On with QT_LOGGING_RULES="vox9.lanzador.debug=true;vox9.almacen.debug=true".

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcLanzador)
Q_DECLARE_LOGGING_CATEGORY(lcAlmacen)
