#include "style/pluginshell.h"

#include <algorithm>
#include <cctype>

namespace {

// The registration script of either class: its versioned and its
// version-independent ProgID, and its class key under CLSID.
const char kRegistrationScript[] = R"(
HKCR
{
    %PROGID%.1 = s '%CLASSNAME% Class'
    {
        CLSID = s '%CLSID%'
    }
    %PROGID% = s '%CLASSNAME% Class'
    {
        CLSID = s '%CLSID%'
        CurVer = s '%PROGID%.1'
    }
    NoRemove CLSID
    {
        ForceRemove %CLSID% = s '%CLASSNAME% Class'
        {
            ProgID = s '%PROGID%.1'
            VersionIndependentProgID = s '%PROGID%'
            ForceRemove 'Programmable'
            InprocServer32 = s '%MODULE%'
            'TypeLib' = s '%LIBID%'
            'Implemented Categories' = s '%MODULE%'
            {
                %CATEGORY%
            }
        }
    }
}
)";

std::string lowerCase(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

ObjectMapEntry registeredClass(const DeliverableIdentity& identity, const std::string& className,
                               const std::string& clsidText, REFCLSID clsid, REFGUID category,
                               ClassCreator creator)
{
    return {clsid,
            std::move(creator),
            kRegistrationScript,
            {{"PROGID", std::string(identity.moduleName) + "." + className},
             {"CLASSNAME", className},
             {"CLSID", clsidText},
             {"LIBID", guidToText(identity.typeLibrary)},
             {"CATEGORY", guidToText(category)}}};
}

} // namespace

// The style class's key is named in lower case, the text class's in upper
// case, as the host has always found them. Both classes name the type library:
// a class key whose TypeLib is empty braces names no library at all.
ServerModule deliverableServer(HMODULE module, const DeliverableIdentity& identity, ClassCreator createStyle,
                               ClassCreator createText)
{
    const std::string styleName = identity.styleClassName;
    return ServerModule(
        module,
        {registeredClass(identity, styleName, lowerCase(guidToText(identity.styleClass)), identity.styleClass,
                         CATID_VelvraStyles, std::move(createStyle)),
         registeredClass(identity, styleName + "Text", guidToText(identity.textClass), identity.textClass,
                         CATID_VelvraTexts, std::move(createText))},
        {identity.typeLibrary, 1, 0, 0x409, std::string(identity.moduleName) + " 1.0 Type Library"},
        {{identity.styleClass, CATID_VelvraStyles, u"Velvra Styles"}});
}
