#pragma once

// The whole window system (see README.md in this folder).

#include "pm/clipboard.h"
#include "pm/container.h"
#include "pm/controls.h"
#include "pm/dialogs.h"
#include "pm/drag.h"
#include "pm/frame.h"
#include "pm/gpi.h"
#include "pm/menu.h"
#include "pm/messages.h"
#include "pm/notebook.h"
#include "pm/resources.h"
#include "pm/session.h"
#include "pm/types.h"
#include "pm/win.h"
