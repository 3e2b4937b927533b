// The simulated Windows that the host build compiles the product against. Each header declares
// one area under the Win32 names; tests steer and inspect it through "platform/sim/sim.h".
#pragma once

#include "platform/sim/win_types.h"
#include "platform/sim/win_text.h"
#include "platform/sim/win_files.h"
#include "platform/sim/win_shell.h"
#include "platform/sim/win_registry.h"
#include "platform/sim/win_user.h"
#include "platform/sim/win_process.h"
