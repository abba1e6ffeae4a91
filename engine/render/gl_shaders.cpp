/*
 * GLSL sources for drawing a scene and putting it on screen: instanced meshes, depth only,
 * billboard particles, ribbons, and a last full-screen pass. The mesh, particle and ribbon shaders
 * write linear colour that may exceed 1, and the composite shaders read such a picture through
 * uScene, scale it down and encode it. Attribute locations are fixed in the text, so vertex
 * buffers must match them; an instance matrix takes locations 4 to 7, one column each. The mesh
 * vertex shader hands on aPos unmoved as vLocalPos, so patterns computed from it stay fixed to the
 * surface while the object moves.
 */
#include "engine/render/gl_shaders.h"

namespace engine::gl_shaders {

// Each program is compiled with "#version 330 core" and one "#define KIND_..." line put in
// front of these sources. Colours are linear; the composite pass encodes to sRGB.

const char* const kMeshVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUV;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;

uniform mat4 uViewProj;
uniform float uTime;
uniform float g_Disturb;

out vec3 vWorldPos;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUV;
out vec3 vLocalPos;

void main() {
  mat4 model = mat4(iModel0, iModel1, iModel2, iModel3);
  vec3 p = aPos;
#ifdef KIND_HOLOGRAM
  // Disturbed holograms tear sideways in thin bands.
  p.x += g_Disturb * 0.06 * sin(uTime * 57.0 + aPos.y * 43.0);
#endif
  vec4 world = model * vec4(p, 1.0);
  vWorldPos = world.xyz;
  vNormal = transpose(inverse(mat3(model))) * aNormal;
  vColor = aColor;
  vUV = aUV;
  vLocalPos = aPos;
  gl_Position = uViewProj * world;
}
)";

// The KIND_ define picks one branch: unlit, hologram and funnel write their colour directly, while
// the rest adjust albedo, smoothness, alpha or emission and then go through Shade. Emission is
// taken from albedo before those changes, so vertex colours don't tint it. uLightCount must stay
// within the 8 array slots. A positional light fades with the square of the remaining range, so at
// half range it gives 0.25. In the liquid branch, bounds of -1 to 1 and a local y of 0 give fill
// 0.5; with p_Amount 0.5 that lies in the brightened top band, which starts above 0.47.
const char* const kMeshFragment = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUV;
in vec3 vLocalPos;
out vec4 fragColor;

uniform vec4 p_Color;
uniform float p_Emission_Intensity;
uniform vec4 p_EmissionColor;
uniform vec4 p_DummyColour;
uniform float p_Smoothness;
uniform vec4 p_CrackColor;
uniform vec4 p_Colour;
uniform float p_Amount;
uniform float pAlpha;
uniform float g_Disturb;
uniform float g_PlanetKill;
uniform float uTime;
uniform vec2 uBoundsY;
uniform int uHasVertexColors;
uniform vec3 uCameraPos;
uniform vec3 uAmbientSky;
uniform vec3 uAmbientGround;
uniform int uLightCount;
uniform vec4 uLightPos[8];    // xyz: position (w = 1) or travel direction (w = 0)
uniform vec4 uLightColor[8];  // rgb: colour times intensity, a: range
uniform int uShadowLight;     // index of the light that casts shadows, -1 for none
uniform mat4 uShadowMatrix;   // world -> shadow map texture space and depth
uniform sampler2DShadow uShadowMap;

float ShadowFactor(vec3 n, vec3 l) {
  // Pushing the lookup out along the normal keeps surfaces from shadowing themselves.
  vec3 p = vWorldPos + n * 0.04 + l * 0.02;
  vec4 s = uShadowMatrix * vec4(p, 1.0);
  if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z >= 1.0) return 1.0;
  // Four filtered taps (each one already blends 2 x 2 texels): soft edges, cheap.
  vec2 texel = 1.0 / vec2(textureSize(uShadowMap, 0));
  float z = s.z - 0.0015;
  float lit = texture(uShadowMap, vec3(s.xy + vec2(-0.75, -0.75) * texel, z)) +
              texture(uShadowMap, vec3(s.xy + vec2(0.75, -0.75) * texel, z)) +
              texture(uShadowMap, vec3(s.xy + vec2(-0.75, 0.75) * texel, z)) +
              texture(uShadowMap, vec3(s.xy + vec2(0.75, 0.75) * texel, z));
  return lit * 0.25;
}

float Hash(vec3 p) {
  p = fract(p * 0.3183099 + 0.1);
  p *= 17.0;
  return fract(p.x * p.y * p.z * (p.x + p.y + p.z));
}

float Noise(vec3 x) {
  vec3 i = floor(x);
  vec3 f = fract(x);
  f = f * f * (3.0 - 2.0 * f);
  return mix(mix(mix(Hash(i + vec3(0, 0, 0)), Hash(i + vec3(1, 0, 0)), f.x),
                 mix(Hash(i + vec3(0, 1, 0)), Hash(i + vec3(1, 1, 0)), f.x), f.y),
             mix(mix(Hash(i + vec3(0, 0, 1)), Hash(i + vec3(1, 0, 1)), f.x),
                 mix(Hash(i + vec3(0, 1, 1)), Hash(i + vec3(1, 1, 1)), f.x), f.y), f.z);
}

vec3 Shade(vec3 albedo, vec3 n, float smoothness, float specularScale) {
  vec3 v = normalize(uCameraPos - vWorldPos);
  // Hemisphere ambient keeps shadowed sides readable and colourful.
  vec3 color = mix(uAmbientGround, uAmbientSky, n.y * 0.5 + 0.5) * albedo;
  float shininess = mix(8.0, 160.0, smoothness);
  for (int i = 0; i < uLightCount; ++i) {
    vec3 l;
    float attenuation = 1.0;
    if (uLightPos[i].w == 0.0) {
      l = -normalize(uLightPos[i].xyz);
    } else {
      vec3 d = uLightPos[i].xyz - vWorldPos;
      float dist = length(d);
      l = d / max(dist, 1e-4);
      float k = clamp(1.0 - dist / max(uLightColor[i].a, 1e-3), 0.0, 1.0);
      attenuation = k * k;
    }
    if (i == uShadowLight) attenuation *= ShadowFactor(n, l);
    float ndl = dot(n, l);
    float wrapped = max((ndl + 0.35) / 1.35, 0.0);  // soft, toy-like terminator
    vec3 h = normalize(l + v);
    float specular = pow(max(dot(n, h), 0.0), shininess) * smoothness * specularScale *
                 step(0.0, ndl);
    color += uLightColor[i].rgb * attenuation * (albedo * wrapped + vec3(specular));
  }
  return color;
}

void main() {
  vec3 n = normalize(vNormal);
  if (!gl_FrontFacing) n = -n;
  vec4 outColor;
#if defined(KIND_UNLIT)
  outColor = vec4(p_Color.rgb * pow(vColor.rgb, vec3(2.2)) * (1.0 + p_Emission_Intensity),
                  p_Color.a);
#elif defined(KIND_HOLOGRAM)
  vec3 v = normalize(uCameraPos - vWorldPos);
  float rim = pow(1.0 - abs(dot(n, v)), 2.0);
  float scan = 0.7 + 0.3 * sin(vWorldPos.y * 90.0 - uTime * 8.0);
  float flickerNoise = fract(sin(floor(uTime * 30.0) * 91.7) * 43758.5);
  float flicker = 1.0 - clamp(g_Disturb, 0.0, 1.0) * 0.8 * step(0.45, flickerNoise);
  vec3 rgb = p_Color.rgb * (1.0 + p_Emission_Intensity) * (scan + rim);
  outColor = vec4(rgb * flicker, clamp(p_Color.a * (scan * 0.8 + rim) * flicker, 0.0, 1.0));
#elif defined(KIND_FUNNEL)
  float angle = atan(vLocalPos.z, vLocalPos.x);
  float stripes = 0.55 + 0.45 * sin(angle * 5.0 + vLocalPos.y * 5.0 - uTime * 12.0);
  vec3 rgb = p_Color.rgb * mix(uAmbientGround, uAmbientSky, 0.7) * 1.6;
  outColor = vec4(rgb, clamp(p_Color.a * pAlpha * stripes, 0.0, 1.0));
#else
  vec3 albedo = p_Color.rgb * p_DummyColour.rgb;
  float alpha = p_Color.a;
  float smoothness = p_Smoothness;
  float specularScale = 1.0;
  vec3 emission = albedo * p_EmissionColor.rgb * p_Emission_Intensity;
#if defined(KIND_LIT)
  albedo *= pow(vColor.rgb, vec3(2.2));
#elif defined(KIND_CRACKS)
  // Red vertex channel: 0 untouched, 1 fully marked. Dark crack lines spread with it.
  float marked = uHasVertexColors != 0 ? clamp(vColor.r, 0.0, 1.0) : 0.0;
  float lines = abs(Noise(vLocalPos * 9.0) - 0.5) * 2.0;
  float crack = marked * (1.0 - smoothstep(0.05, 0.05 + 0.3 * marked, lines));
  albedo = mix(albedo * (1.0 - 0.35 * marked), p_CrackColor.rgb, crack);
#elif defined(KIND_LIQUID)
  float height = uBoundsY.y - uBoundsY.x;
  float fill = height > 0.0 ? (vLocalPos.y - uBoundsY.x) / height : 0.0;
  if (fill <= p_Amount) {
    albedo = p_Colour.rgb * (fill > p_Amount - 0.03 ? 1.35 : 1.0);
    smoothness = 0.7;
  } else {
    albedo = p_Color.rgb * 0.85;
  }
#elif defined(KIND_PLANET)
  // Oceans in the base colour; land and slowly drifting clouds from noise over the sphere.
  vec3 dir = normalize(vLocalPos);
  float landNoise = Noise(dir * 3.0) * 0.65 + Noise(dir * 8.0) * 0.35;
  albedo = mix(albedo, vec3(0.34, 0.42, 0.2), smoothstep(0.5, 0.55, landNoise));
  float clouds = Noise(dir * 5.0 + vec3(uTime * 0.02, 0.0, 0.0)) * 0.7 + Noise(dir * 13.0) * 0.3;
  albedo = mix(albedo, vec3(0.92), smoothstep(0.58, 0.72, clouds) * 0.8);
  float kill = max(g_PlanetKill, 0.0);
  float pattern = Noise(normalize(vLocalPos) * 4.0) * 0.7 + Noise(vLocalPos * 11.0) * 0.3;
  float threshold = kill * 0.9 - 0.05;
  if (kill > 0.0 && pattern < threshold) discard;
  float edge = kill > 0.0 ? 1.0 - smoothstep(threshold, threshold + 0.08, pattern) : 0.0;
  emission += edge * vec3(4.0, 1.4, 0.3);
#elif defined(KIND_GLASS)
  specularScale = 3.0;
  vec3 view = normalize(uCameraPos - vWorldPos);
  float fresnel = pow(1.0 - abs(dot(n, view)), 3.0);
  alpha = clamp(alpha + fresnel * 0.5, 0.0, 1.0);
  emission += vec3(fresnel * 0.25);
#endif
  outColor = vec4(Shade(albedo, n, smoothness, specularScale) + emission, alpha);
#endif
  fragColor = outColor;
}
)";

// Uses the same position and instance matrix locations as the mesh vertex shader, so the same
// buffers can feed both, and multiplies in the same order. The sideways hologram offset is not
// applied here, so depth follows the resting shape. A change to the instance layout in the mesh
// shader has to be made here too.
const char* const kDepthVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 4) in vec4 iModel0;
layout(location = 5) in vec4 iModel1;
layout(location = 6) in vec4 iModel2;
layout(location = 7) in vec4 iModel3;
uniform mat4 uViewProj;
void main() {
  gl_Position = uViewProj * (mat4(iModel0, iModel1, iModel2, iModel3) * vec4(aPos, 1.0));
}
)";

// Declares no output because only depth matters: the rasteriser interpolates it from gl_Position
// without help from this stage. The body must stay free of gl_FragDepth writes for that depth to
// be used.
const char* const kDepthFragment = R"(
void main() {}
)";

// The corner offset is added after the view transform, so the quad lies parallel to the image
// plane whatever way the camera turns. With corners at -0.5 and 0.5, iPosSize.w is the full width
// and vCorner runs from -1 to 1, which the fragment shader needs for its unit circle. vCorner is
// taken before rotation. Only rgb is decoded to linear; alpha is coverage and passes unchanged.
const char* const kParticleVertex = R"(
layout(location = 0) in vec2 aCorner;
layout(location = 1) in vec4 iPosSize;
layout(location = 2) in vec4 iColor;
layout(location = 3) in float iRotation;
uniform mat4 uView;
uniform mat4 uProj;
out vec2 vCorner;
out vec4 vColor;
void main() {
  vec3 center = (uView * vec4(iPosSize.xyz, 1.0)).xyz;
  float c = cos(iRotation), s = sin(iRotation);
  vec2 corner = vec2(c * aCorner.x - s * aCorner.y, s * aCorner.x + c * aCorner.y);
  center.xy += corner * iPosSize.w;
  vCorner = aCorner * 2.0;
  vColor = vec4(pow(iColor.rgb, vec3(2.2)), iColor.a);
  gl_Position = uProj * vec4(center, 1.0);
}
)";

// Cuts the quad to a disc with a soft rim: full alpha up to r = 0.55, half at 0.775, none at 1.
// Brightness falls from 1.15 at the centre to 0.85 at the rim. The colour is not multiplied by
// alpha, so that is left to the blend state.
const char* const kParticleFragment = R"(
in vec2 vCorner;
in vec4 vColor;
out vec4 fragColor;
uniform vec4 p_Color;
uniform float p_Emission_Intensity;
void main() {
  float r = length(vCorner);
  if (r > 1.0) discard;
  float a = vColor.a * p_Color.a * (1.0 - smoothstep(0.55, 1.0, r));
  vec3 rgb = vColor.rgb * p_Color.rgb * (1.0 + p_Emission_Intensity) * (1.15 - 0.3 * r);
  fragColor = vec4(rgb, a);
}
)";

// There is no model matrix, so aPos must already be in the space uViewProj starts from. Colour
// sits at location 1, where the mesh layout has its normal, so ribbons need their own vertex
// layout.
const char* const kRibbonVertex = R"(
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
  vColor = vec4(pow(aColor.rgb, vec3(2.2)), aColor.a);
  gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

// Emission scales the colour instead of adding to it: intensity 0 leaves it as it is, 1 doubles
// it, and black stays black. Alpha is unaffected by emission and, as with particles, is not
// multiplied into rgb.
const char* const kRibbonFragment = R"(
in vec4 vColor;
out vec4 fragColor;
uniform vec4 p_Color;
uniform float p_Emission_Intensity;
void main() {
  fragColor = vec4(vColor.rgb * p_Color.rgb * (1.0 + p_Emission_Intensity), vColor.a * p_Color.a);
}
)";

// Builds one oversized triangle from gl_VertexID alone, so it needs a draw of three vertices and
// no attributes. IDs 0, 1 and 2 give p = (0,0), (2,0) and (0,2), hence clip corners (-1,-1),
// (3,-1) and (-1,3). The part inside the screen has vUV from 0 to 1, with no diagonal seam as two
// triangles would have.
const char* const kCompositeVertex = R"(
out vec2 vUV;
void main() {
  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);
  vUV = p;
  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);
}
)";

// With uHdr set, the order is exposure, soft clip, encoding; otherwise the colour is only clamped
// and encoded. Exposure reads the mip at uSceneLod, so the mip chain must be rebuilt after the
// scene is drawn, or the mean is stale. A mean of 0.9 gives 0.5 to the power 0.8, about 0.57, and
// so ends near 0.52, still above the key; means at or below 0.45 are never brightened. SoftClip
// has slope 1 at 0.8, so there is no visible kink, and maps 1.0 to about 0.93. The target must not
// apply sRGB encoding again.
const char* const kCompositeFragment = R"(
in vec2 vUV;
out vec4 fragColor;
uniform sampler2D uScene;
uniform int uHdr;
uniform float uSceneLod;  // the mip level of one texel: the picture's mean colour
// A normal room's mean brightness; a brighter picture (a flash) is exposed down towards it,
// partly, so that it still reads brighter than before but keeps its shapes and colours.
const float kKeyBrightness = 0.45;
const float kAdaptation = 0.8;
float Luminance(vec3 c) { return dot(c, vec3(0.2126, 0.7152, 0.0722)); }
float Exposure() {
  float mean = Luminance(textureLod(uScene, vec2(0.5), uSceneLod).rgb);
  return mean > kKeyBrightness ? pow(kKeyBrightness / mean, kAdaptation) : 1.0;
}
vec3 SoftClip(vec3 c) {
  // Identity below 0.8, then a smooth shoulder towards 1: bright colours stay saturated.
  vec3 over = max(c - 0.8, 0.0);
  return min(c, vec3(0.8)) + 0.2 * (1.0 - exp(-over / 0.2));
}
vec3 EncodeSrgb(vec3 c) {
  c = clamp(c, 0.0, 1.0);
  return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c));
}
void main() {
  vec3 c = textureLod(uScene, vUV, 0.0).rgb;
  if (uHdr != 0) c = SoftClip(c * Exposure());
  fragColor = vec4(EncodeSrgb(c), 1.0);
}
)";

}  // namespace engine::gl_shaders
