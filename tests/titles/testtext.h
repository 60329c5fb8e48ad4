// The text object as the titles tests and benchmarks drive it: made from the
// module file they name, with its members in reach.
#pragma once

#include "platform/comobject.h"
#include "titles/textbase.h"

#include <string>

class TestText : public TextBase {
public:
    // The module file the next object takes its names and folder from.
    static inline std::string nextModulePath;

    TestText() : TextBase(nextModulePath) {}

    using TextBase::addTextEffect;
    using TextBase::autoSettings;
    using TextBase::backgroundNode;
    using TextBase::creditsSettings;
    using TextBase::foregroundNode;
    using TextBase::getVideoDuration;
    using TextBase::internalName;
    using TextBase::moduleName;
    using TextBase::readTextStyle;
    using TextBase::resolveSettings;
    using TextBase::styleFolder;
    using TextBase::textNode;
    using TextBase::timeline;
    using TextBase::titleSettings;
    using TextBase::userSettings;
    using TextBase::videoFormat;
};
