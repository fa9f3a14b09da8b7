#pragma once

// Everything a module sees of the host.
#include "ArrayWrapper.h"
#include "BakkesModPlugin.h"
#include "CVarManagerWrapper.h"
#include "CVarWrapper.h"
#include "GameSettingPlaylistWrapper.h"
#include "GameWrapper.h"
#include "MMRWrapper.h"
#include "ObjectWrapper.h"
#include "PlayerControllerWrapper.h"
#include "PluginInfo.h"
#include "PriWrapper.h"
#include "ServerWrapper.h"
#include "SteamID.h"
#include "TeamWrapper.h"
#include "UnrealStringWrapper.h"
