#include "styles/S52604_Casseril/casseril.h"

#include "styles/effecttemplates.h"
#include "styles/S52604_Casseril/casseriltexts.h"
#include "timeline/clsids.h"

Casseril::Casseril()
{
    localizedNames.setRows(CasserilTexts::names);
    localizedDescriptions.setRows(CasserilTexts::descriptions);

    timeScale = 1.0f;
    transitionLength = 2.0f;
    speedRamp = false;
    keepClipSpeed = false;
    noEdits = false;

    transitions.push_back(makeFade());

    boost::shared_ptr<MPEffectParam> blur(new MPEffectParam(CLSID_DxBlur));
    blur->setFloat("PixelRadius", 2.0f);
    globalEffects.push_back(blur);
}
