#pragma once

// Each effect kind registers its maker with the factory from its own file; the factory calls
// these once, before it first makes or registers an effect, so that the linker keeps every kind.
void RegisterGradient2Effect();
// The blur family.
void RegisterShadedEffect();
void RegisterSoftEffect();
void RegisterHaloEffect();
void RegisterSketchyEffect();
void RegisterShadowEffect();
// The image textures.
void RegisterTexture2Effect();
void RegisterTextureEffect();
// The older effects, the crayon and the point colours.
void RegisterSplotchyEffect();
void RegisterSpotsEffect();
void RegisterGradientEffect();
void RegisterAngledPenEffect();
void RegisterCrayonEffect();
void RegisterVertexGradientEffect();
