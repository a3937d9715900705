#pragma once
// The class framework of the platform layer (units "System", "TypInfo" and
// "Classes"): include this to get all of it.

#include "vcl/Collection.h"
#include "vcl/Component.h"
#include "vcl/Events.h"
#include "vcl/Filer.h"
#include "vcl/InterfacedObject.h"
#include "vcl/Lists.h"
#include "vcl/ObjectGuard.h"
#include "vcl/Palette.h"
#include "vcl/Parser.h"
#include "vcl/Set.h"
#include "vcl/Streams.h"
#include "vcl/StringList.h"
#include "vcl/System.h"
#include "vcl/Thread.h"
#include "vcl/TypInfo.h"
