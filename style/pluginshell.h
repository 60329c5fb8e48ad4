// The plug-in shell of a deliverable: the server behind its four exports, with
// its style class, its text class, its type library and the style category.
// Each deliverable's server and resources are made by the build from
// style/deliverable.cpp.in (kx_add_deliverable, cmake/KxPlugin.cmake).
#pragma once

#include "platform/servermodule.h"

// Implemented by the style class of every deliverable; the host finds the
// styles through it.
inline constexpr CATID CATID_VelvraStyles{
    0x390F9E99, 0x171D, 0x4A3B, {0xA1, 0x85, 0xA0, 0xE4, 0x95, 0xBA, 0x86, 0xD0}};
// Implemented by the text class of every deliverable; only the text class's
// registration script names it, nothing registers it as a category.
inline constexpr CATID CATID_VelvraTexts{
    0xFD8ABB6D, 0xB549, 0x4A66, {0x94, 0xA9, 0x3C, 0x36, 0x0C, 0xD7, 0x04, 0x90}};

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
// class, registered but not made by this build yet (its class object is
// CLASS_E_CLASSNOTAVAILABLE); the type library 1.0, language 0x409; and the
// style category, registered first whatever that gives.
ServerModule deliverableServer(HMODULE module, const DeliverableIdentity& identity, ClassCreator createStyle);
