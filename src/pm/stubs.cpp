/*
 * Defines the control classes' registration functions with empty bodies: calling them does
 * nothing.
 */
#include "pm/detail/core.h"
namespace detail {
void RegisterStaticClass() {}
void RegisterButtonClass() {}
void RegisterEntryFieldClass() {}
void RegisterSpinButtonClass() {}
void RegisterListBoxClass() {}
void RegisterMleClass() {}
} // namespace detail
