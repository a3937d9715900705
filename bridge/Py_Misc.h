#pragma once
// Transitional: the bridge helpers now live in two headers, InstanceLink.h
// (instance access, the link, event calls) and PyProps.h (published
// properties, sets, error reports). Include those; this header goes once
// nothing includes it any more.

#include "bridge/InstanceLink.h"
#include "bridge/PyProps.h"
