#pragma once
// Which file on disk a piece of loaded code comes from: a self-registering
// library writes its own path into the component registry, and its about
// box shows it.

#include <plataforma/plataforma_export.h>

#include <QString>

namespace plataforma {

// Absolute path of the program or shared library that holds the code or
// data at `simbolo` (the address of one of its functions, say). Empty when
// the address lies in no loaded file (a null pointer, the stack, the heap).
PLATAFORMA_EXPORT QString rutaBibliotecaDe(const void* simbolo);

}  // namespace plataforma
