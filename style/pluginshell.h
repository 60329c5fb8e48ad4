// The plug-in shell of a deliverable: the server behind its four exports, with
// its style class, its text class, its type library and the style category.
// Each deliverable's server and resources are made by the build from
// styles/deliverable.cpp.in (kx_add_deliverable, cmake/KxPlugin.cmake).
#pragma once

#include "hostapi/styleinterfaces.h"
#include "platform/servermodule.h"

// What tells one deliverable's server from another's.
struct DeliverableIdentity {
    // "S52606_Orrisdale".
    const char* moduleName;
    // "Orrisdale"; the text class's name adds "Text".
    const char* styleClassName;
    CLSID styleClass;
    CLSID textClass;
    GUID typeLibrary;
};

// The deliverable's server: the style class, made by createStyle; the text
// class, made by createText (an empty creator registers the class without
// making it: its class object is CLASS_E_CLASSNOTAVAILABLE); the type library
// 1.0, language 0x409; and the style category, registered first whatever that
// gives.
ServerModule deliverableServer(HMODULE module, const DeliverableIdentity& identity, ClassCreator createStyle,
                               ClassCreator createText);
