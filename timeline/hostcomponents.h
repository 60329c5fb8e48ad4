// The outside components that timeline nodes name, and the names of the
// properties the engine gives them. The engine never calls these components:
// it names one by class identifier on a node and hands it keyed property
// values through a property setter. Their class identifiers are in
// timeline/clsids.h (the host's) and platform/des.h (the editing services').
#pragma once

namespace hostfx {

// The host's multi-purpose picture effect, as the engine has always written its
// identifier on nodes. "EffectType" selects what it does.
inline constexpr char16_t kMultiEffectClsid[] = u"{AA478751-468A-41ab-9D97-263B6580FE8C}";
inline constexpr char16_t kEffectType[] = u"EffectType";
inline constexpr char16_t kGrainDepth[] = u"GrainDepth";
inline constexpr char16_t kSlowMotionFactor[] = u"SloMoFactor";
// The light-flash overlay (no "EffectType").
inline constexpr char16_t kFlashWidth[] = u"FlashWidth";
inline constexpr char16_t kFlashHeight[] = u"FlashHeight";
inline constexpr char16_t kFlashXPos[] = u"FlashXPos";
inline constexpr char16_t kFlashYPos[] = u"FlashYPos";
inline constexpr char16_t kFlashColor[] = u"FlashColor";
// The effect type that plays a clip slower.
constexpr int kSlowMotionEffectType = 17;
// The effects "EffectType" selects, by the names the effect catalogue gives
// them.
enum MultiEffectType : int {
    kFlashEffect = 0,
    kMChromeEffect = 1,
    kPosterizeEffect = 2,
    kGrayEffect = 3,
    kOldMovieEffect = 4,
    kPhotoFrameEffect = 5,
    kZoomEffect = 6,
    kXorEffect = 7,
    kCinemaEffect = 8,
    kFireEffect = 9,
    kEnrichEffect = 10,
    kAcidEffect = 11,
    kAcid1Effect = 12,
    kAcid2Effect = 13,
    kFragmentEffect = 14,
    kGrainyEffect = 15,
    kGrainyGrayEffect = 16,
    kDeinterlaceEffect = 17,
    kDesaturateEffect = 18,
    kMoreContrastEffect = 19,
};

// The host's picture effect: pan and zoom, title background pictures.
inline constexpr char16_t kPictureFile[] = u"PictureFile";
inline constexpr char16_t kQuality[] = u"Quality";
inline constexpr char16_t kAspectRatio[] = u"AspectRatio";
inline constexpr char16_t kResizeMode[] = u"ResizeMode";
inline constexpr char16_t kFlushCoordinates[] = u"FlushCoordinates";
inline constexpr char16_t kPosX[] = u"PosX";
inline constexpr char16_t kPosY[] = u"PosY";
inline constexpr char16_t kScaleX[] = u"ScaleX";
inline constexpr char16_t kScaleY[] = u"ScaleY";
inline constexpr char16_t kAnchorX[] = u"AnchorX";
inline constexpr char16_t kAnchorY[] = u"AnchorY";
inline constexpr char16_t kRotationDegrees[] = u"RotationDegrees";

// The host's text effect.
inline constexpr char16_t kTextString[] = u"TextString";
inline constexpr char16_t kFontSetting[] = u"FontSetting";
inline constexpr char16_t kAutoResize[] = u"AutoResize";
inline constexpr char16_t kNormalised[] = u"Normalised";

// The host's animation player.
inline constexpr char16_t kTeskPath[] = u"TeskPath";
inline constexpr char16_t kTeskFile[] = u"TeskFile";
inline constexpr char16_t kUseDxtDuration[] = u"UseDXTDuration";

// The host's colour-mix effect ("Color" as the colour source's).
inline constexpr char16_t kVideoColorMix[] = u"VideoColorMix";
inline constexpr char16_t kInputMix[] = u"InputMix";

// The named effects of the catalogue.
inline constexpr char16_t kFxType[] = u"FxType";

// The time properties any component may be given.
inline constexpr char16_t kDuration[] = u"Duration";
inline constexpr char16_t kProgress[] = u"Progress";
inline constexpr char16_t kProgressStep[] = u"ProgressStep";

// The platform's transforms and sources.
inline constexpr char16_t kColor[] = u"Color";
inline constexpr char16_t kVolume[] = u"Vol";
inline constexpr char16_t kPixelRadius[] = u"PixelRadius";
inline constexpr char16_t kGrayscale[] = u"Grayscale";

} // namespace hostfx
