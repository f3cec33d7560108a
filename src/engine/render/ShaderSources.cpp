/*
 * Holds the GLSL text for lit surfaces, shadow depth, sky, debug lines and edge smoothing, as
 * vertex and fragment pairs whose in and out variables must match by name and type. Each string
 * starts with its version line directly after the opening bracket, because GLSL ES accepts nothing
 * before it; defines such as INSTANCED go in after that line. The lit and sky shaders compute fog
 * with the same formula, so both need the same range for surfaces and sky ground to fade alike.
 */
#include "engine/render/ShaderSources.h"

// Attribute locations shared with MeshCache and Renderer: 0 position, 1 normal, 2 colour, 3 uv,
// 4..7 the columns of the instance's model matrix.

const char* const ShaderSources::LIT_VERTEX = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec2 aUv;
#ifdef INSTANCED
layout(location = 4) in vec4 aModel0;
layout(location = 5) in vec4 aModel1;
layout(location = 6) in vec4 aModel2;
layout(location = 7) in vec4 aModel3;
#else
uniform mat4 uModel;
#endif
uniform mat4 uViewProjection;
uniform vec4 uTextureTransform;
out vec3 vWorldPosition;
out vec3 vNormal;
out vec4 vColor;
out vec2 vUv;
void main()
{
#ifdef INSTANCED
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
#else
    mat4 model = uModel;
#endif
    vec4 world = model * vec4(aPosition, 1.0);
    vWorldPosition = world.xyz;
    // Cofactor matrix: the normal transform for any scale, without an inverse per vertex.
    vec3 c0 = model[0].xyz, c1 = model[1].xyz, c2 = model[2].xyz;
    vNormal = mat3(cross(c1, c2), cross(c2, c0), cross(c0, c1)) * aNormal;
    vColor = aColor;
    vUv = aUv * uTextureTransform.xy + uTextureTransform.zw;
    gl_Position = uViewProjection * world;
}
)";

// The normal arrives with an arbitrary length from the cofactor matrix, so it is normalised first.
// uShadowMatrix must map straight into 0 to 1, with no perspective, since p is never divided by w;
// points outside the map count as lit. With uShadowFade (40, 50), a fully shadowed point at depth
// 45 keeps half its sunlight. Ambient light is all sky for a normal pointing up, all ground for
// one pointing down and an even mix for a level one. A fog end not beyond its start turns fog off.
// The opaque pass writes alpha 1 whatever the albedo holds.
const char* const ShaderSources::LIT_FRAGMENT = R"(#version 300 es
precision highp float;
precision highp sampler2DShadow;
in vec3 vWorldPosition;
in vec3 vNormal;
in vec4 vColor;
in vec2 vUv;
uniform vec4 uColor;
uniform sampler2D uMainTex;
uniform sampler2DShadow uShadowMap;
uniform mat4 uShadowMatrix;
uniform float uShadowsOn;
uniform float uShadowTexel;
uniform float uShadowNormalOffset;
// Shadows fade out between these depths along uCameraForward and end at the second.
uniform vec2 uShadowFade;
uniform vec3 uCameraForward;
uniform vec3 uToSun;
uniform vec3 uSunColor;
uniform vec3 uSkyAmbient;
uniform vec3 uGroundAmbient;
uniform vec3 uCameraPosition;
uniform vec3 uFogColor;
uniform vec2 uFogRange;
// 1 in the blended pass of see-through triangles, 0 in the opaque pass.
uniform float uSeeThrough;
out vec4 fragColor;

float sunVisibility(vec3 n)
{
    // Offset along the normal against acne on surfaces facing the sun at a grazing angle.
    vec4 p = uShadowMatrix * vec4(vWorldPosition + n * uShadowNormalOffset, 1.0);
    if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0)
        return 1.0;
    // Four bilinear comparisons half a texel apart filter over a 3 x 3 texel footprint.
    float z = p.z - 0.0015;
    float h = 0.5 * uShadowTexel;
    float sum = texture(uShadowMap, vec3(p.xy + vec2(-h, -h), z)) + texture(uShadowMap, vec3(p.xy + vec2(h, -h), z)) +
                texture(uShadowMap, vec3(p.xy + vec2(-h, h), z)) + texture(uShadowMap, vec3(p.xy + vec2(h, h), z));
    return sum * 0.25;
}

void main()
{
    vec3 n = normalize(vNormal);
    vec3 toCamera = uCameraPosition - vWorldPosition;
    // Meshes are drawn from both sides; light the side that is seen.
    if (dot(n, toCamera) < 0.0)
        n = -n;
    vec4 albedo = vColor * uColor * texture(uMainTex, vUv);
    float diffuse = max(dot(n, uToSun), 0.0);
    float depth = dot(-toCamera, uCameraForward);
    if (diffuse > 0.0 && uShadowsOn > 0.5 && depth < uShadowFade.y)
        diffuse *= mix(sunVisibility(n), 1.0, clamp((depth - uShadowFade.x) / (uShadowFade.y - uShadowFade.x), 0.0, 1.0));
    vec3 ambient = mix(uGroundAmbient, uSkyAmbient, n.y * 0.5 + 0.5);
    vec3 lit = albedo.rgb * (ambient + uSunColor * diffuse);
    float fog = uFogRange.y > uFogRange.x
                    ? clamp((length(toCamera) - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0)
                    : 0.0;
    fragColor = vec4(mix(lit, uFogColor, fog), mix(1.0, albedo.a, uSeeThrough));
}
)";

// Takes positions and instance matrices at the same locations as the lit shader, so the same
// vertex layout can serve both. INSTANCED must agree with how the draw call supplies the matrix:
// per-instance attributes when defined, uModel otherwise.
const char* const ShaderSources::DEPTH_VERTEX = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
#ifdef INSTANCED
layout(location = 4) in vec4 aModel0;
layout(location = 5) in vec4 aModel1;
layout(location = 6) in vec4 aModel2;
layout(location = 7) in vec4 aModel3;
#else
uniform mat4 uModel;
#endif
uniform mat4 uViewProjection;
void main()
{
#ifdef INSTANCED
    mat4 model = mat4(aModel0, aModel1, aModel2, aModel3);
#else
    mat4 model = uModel;
#endif
    gl_Position = uViewProjection * model * vec4(aPosition, 1.0);
}
)";

// The body is empty because depth is written without the shader's help, but an ES program still
// needs a fragment stage to link.
const char* const ShaderSources::DEPTH_FRAGMENT = R"(#version 300 es
precision mediump float;
void main() {}
)";

// Vertex indices 0, 1 and 2 give the corners (-1, -1), (3, -1) and (-1, 3), so a draw of three
// vertices needs no buffer. Depth 1.0 puts the sky on the far plane; with depth testing on, the
// comparison must let equal values pass to show it over a cleared buffer. uRight and uUp must
// already be scaled to the view's half width and height, as the screen edges lie at p = -1 and 1.
const char* const ShaderSources::SKY_VERTEX = R"(#version 300 es
uniform vec3 uForward;
uniform vec3 uRight;
uniform vec3 uUp;
out vec3 vDirection;
void main()
{
    // One triangle covering the screen, made from the vertex index.
    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID >> 1) * 4 - 1));
    vDirection = uForward + uRight * p.x + uUp * p.y;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* const ShaderSources::SKY_FRAGMENT = R"(#version 300 es
precision highp float;
in vec3 vDirection;
uniform vec3 uZenith;
uniform vec3 uHorizon;
uniform vec3 uGround;
uniform vec3 uToSun;
uniform vec3 uSunColor;
uniform float uSunDiscCosine;
uniform vec3 uSkyAmbient;
uniform vec3 uCameraPosition;
uniform vec2 uFogRange;
// x: 1 when the flat ground is drawn, y: its height; rgb of uGroundColor its colour.
uniform vec2 uGroundPlane;
uniform vec3 uGroundColor;
out vec4 fragColor;
void main()
{
    vec3 d = normalize(vDirection);
    float h = d.y;
    vec3 color = h >= 0.0 ? mix(uHorizon, uZenith, sqrt(h)) : mix(uHorizon, uGround, min(-h * 4.0, 1.0));
    if (h >= 0.0)
    {
        // The sun's disc, with a soft glow around it.
        float toward = dot(d, uToSun);
        color += uSunColor * (0.35 * pow(max(toward, 0.0), 48.0));
        if (toward > uSunDiscCosine)
            color = mix(color, vec3(1.0, 0.98, 0.92), 0.9);
    }
    float above = uCameraPosition.y - uGroundPlane.y;
    if (uGroundPlane.x > 0.5 && h < 0.0 && above > 0.0)
    {
        // The ground seen along this ray, lit from straight above and fogged by its distance.
        float distance = above / -h;
        vec3 lit = uGroundColor * (uSkyAmbient + uSunColor * max(uToSun.y, 0.0));
        float fog = uFogRange.y > uFogRange.x
                        ? clamp((distance - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0)
                        : 0.0;
        color = mix(lit, uHorizon, fog);
    }
    fragColor = vec4(min(color, vec3(1.0)), 1.0);
}
)";

// Positions are already in world space, so there is no model matrix. Colour stays at location 2,
// as in the lit shader, and location 1 is left unused.
const char* const ShaderSources::LINE_VERTEX = R"(#version 300 es
layout(location = 0) in vec3 aPosition;
layout(location = 2) in vec4 aColor;
uniform mat4 uViewProjection;
out vec4 vColor;
void main()
{
    vColor = aColor;
    gl_Position = uViewProjection * vec4(aPosition, 1.0);
}
)";

// Passes the colour through with its alpha; lines get neither light nor fog.
const char* const ShaderSources::LINE_FRAGMENT = R"(#version 300 es
precision mediump float;
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// The same three-vertex triangle as the sky's, without outputs: the fragment stage finds its place
// from gl_FragCoord.
const char* const ShaderSources::SMOOTH_VERTEX = R"(#version 300 es
void main()
{
    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID >> 1) * 4 - 1));
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// uTexel must be one over the frame's size, so that gl_FragCoord lands on the matching texel. A
// pixel is smoothed only if its contrast reaches 15% of the brightest sample and at least 0.04:
// with hi = 0.8 the limit is 0.12. For dark upper and bright lower diagonals (0 and 1), along is
// (2, 0); divided by 0.06 and clamped it becomes 6 texels sideways. The inner pair then samples 1
// texel to each side and the outer pair 3, each of the four weighing a quarter in the wider blend.
const char* const ShaderSources::SMOOTH_FRAGMENT = R"(#version 300 es
precision highp float;
uniform sampler2D uFrame;
uniform vec2 uTexel;
out vec4 fragColor;

float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
vec3 at(vec2 uv) { return texture(uFrame, uv).rgb; }

void main()
{
    vec2 uv = gl_FragCoord.xy * uTexel;
    vec3 centre = at(uv);
    float m = luma(centre);
    float nw = luma(at(uv + vec2(-1.0, -1.0) * uTexel));
    float ne = luma(at(uv + vec2(1.0, -1.0) * uTexel));
    float sw = luma(at(uv + vec2(-1.0, 1.0) * uTexel));
    float se = luma(at(uv + vec2(1.0, 1.0) * uTexel));
    float lo = min(m, min(min(nw, ne), min(sw, se)));
    float hi = max(m, max(max(nw, ne), max(sw, se)));
    // Flat regions and faint edges stay as they are.
    if (hi - lo < max(0.04, hi * 0.15))
    {
        fragColor = vec4(centre, 1.0);
        return;
    }
    // The direction along the edge: across the brightness gradient of the four diagonals.
    vec2 along = vec2(-((nw + ne) - (sw + se)), (nw + sw) - (ne + se));
    float reduce = max((nw + ne + sw + se) * 0.03, 1.0 / 128.0);
    along = clamp(along / (min(abs(along.x), abs(along.y)) + reduce), -6.0, 6.0) * uTexel;
    vec3 inner = 0.5 * (at(uv - along / 6.0) + at(uv + along / 6.0));
    vec3 outer = 0.5 * inner + 0.25 * (at(uv - along * 0.5) + at(uv + along * 0.5));
    float l = luma(outer);
    // The wider blend may reach past the edge into another surface; then the narrow one is used.
    fragColor = vec4(l < lo || l > hi ? inner : outer, 1.0);
}
)";
