#pragma once
// The message pump: long operations let window messages run between steps,
// so that a "Cancelar" or a window closing arrives in the middle of them.

#include <plataforma/plataforma_export.h>

#include <cstdint>

namespace plataforma {

// Lets pending window messages run (the classic DoEvents).
PLATAFORMA_EXPORT void dejaCorrerMensajes();
// Waits `ms` milliseconds without letting messages run (the classic Sleep).
PLATAFORMA_EXPORT void duerme(int ms);
// Waits `ms` milliseconds letting messages run all the while.
PLATAFORMA_EXPORT void esperaConMensajes(int ms);
// Milliseconds from a fixed point, monotonic: never jumps at midnight or when
// the clock is set. For waits and rates.
PLATAFORMA_EXPORT int64_t milisegundosMonotonicos();

}  // namespace plataforma
