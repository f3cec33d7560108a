#include "engine/render/Renderer.h"

#include "engine/core/DebugLines.h"
#include "engine/render/RenderHandle.h"
#include "engine/render/ShaderSources.h"
#include "engine/scene/CameraHandle.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>

namespace
{
// How far beyond the shadowed region, towards the sun, objects still cast into it.
constexpr float SHADOW_CASTER_REACH = 100.0f;
constexpr GLuint FIRST_INSTANCE_ATTRIBUTE = 4;
constexpr int FLOATS_PER_INSTANCE = 16;
constexpr int FLOATS_PER_LINE_VERTEX = 7;
constexpr unsigned RELEASE_INTERVAL = 300;
// Cells per side of the light-space grid that marks where drawn renderers read the shadow map.
constexpr int RECEIVER_GRID = 64;
// How far, in shadow-map texels, a lit point reads the map around its own place: the normal
// offset (1.5 texels), the filter's four taps half a texel out with their bilinear neighbours
// (1.5 texels), and one more for rounding.
constexpr float RECEIVER_REACH_TEXELS = 4.0f;
// Copies of a mesh that leave out the same face groups and are fewer than this share one call
// with the other such runs of the mesh, leaving out only the groups they all may: a call costs
// more than the few faces it would leave out.
constexpr size_t FEW_COPIES = 2;

Mat4 worldMatrixOf(const SceneObject* object)
{
    if (!object)
        return Mat4::Identity();
    return worldMatrixOf(object->GetParent()) *
           Mat4::TRS(object->LocalPosition(), object->LocalRotation(), object->LocalScale());
}

// The sunlight's direction, straight down when the settings give none: the shadows, the lighting and
// the sun's disc in the sky all use this one.
Vec3 sunDirectionOf(const RenderSettings& settings)
{
    Vec3 toward = settings.SunDirection.Normalized();
    return toward == Vec3{} ? Vec3{0, -1, 0} : toward;
}

// v (a point when point is set, else a direction) in the frame that world maps into the world;
// false when world mirrors or flattens that frame, where faces turn round or show no side.
bool intoFrame(const Mat4& world, Vec3 v, bool point, Vec3& local)
{
    auto a = [&](int row, int column)
    {
        return world.At(row, column);
    };
    // The inverse of the upper 3 x 3 part is its adjugate over its determinant.
    float c00 = a(1, 1) * a(2, 2) - a(1, 2) * a(2, 1);
    float c01 = a(1, 2) * a(2, 0) - a(1, 0) * a(2, 2);
    float c02 = a(1, 0) * a(2, 1) - a(1, 1) * a(2, 0);
    float determinant = a(0, 0) * c00 + a(0, 1) * c01 + a(0, 2) * c02;
    if (!(determinant > 0.0f) || !std::isfinite(determinant))
        return false;
    if (point)
        v = v - Vec3{a(0, 3), a(1, 3), a(2, 3)};
    float c10 = a(0, 2) * a(2, 1) - a(0, 1) * a(2, 2);
    float c11 = a(0, 0) * a(2, 2) - a(0, 2) * a(2, 0);
    float c12 = a(0, 1) * a(2, 0) - a(0, 0) * a(2, 1);
    float c20 = a(0, 1) * a(1, 2) - a(0, 2) * a(1, 1);
    float c21 = a(0, 2) * a(1, 0) - a(0, 0) * a(1, 2);
    float c22 = a(0, 0) * a(1, 1) - a(0, 1) * a(1, 0);
    local = Vec3{c00 * v.x + c10 * v.y + c20 * v.z, c01 * v.x + c11 * v.y + c21 * v.z,
                 c02 * v.x + c12 * v.y + c22 * v.z} *
            (1.0f / determinant);
    return std::isfinite(local.x) && std::isfinite(local.y) && std::isfinite(local.z);
}

void setColor3(GLint location, Color c)
{
    glUniform3f(location, c.r, c.g, c.b);
}
} // namespace

Renderer::Renderer()
    : litInstanced("lit instanced", ShaderSources::LIT_VERTEX, ShaderSources::LIT_FRAGMENT,
                   "#define INSTANCED\n"),
      litSingle("lit", ShaderSources::LIT_VERTEX, ShaderSources::LIT_FRAGMENT),
      depthInstanced("depth instanced", ShaderSources::DEPTH_VERTEX, ShaderSources::DEPTH_FRAGMENT,
                     "#define INSTANCED\n"),
      depthSingle("depth", ShaderSources::DEPTH_VERTEX, ShaderSources::DEPTH_FRAGMENT),
      sky("sky", ShaderSources::SKY_VERTEX, ShaderSources::SKY_FRAGMENT),
      lines("lines", ShaderSources::LINE_VERTEX, ShaderSources::LINE_FRAGMENT)
{
    glGenVertexArrays(1, &emptyVao);
    for (InstanceBuffer* instances : {&shadowInstances, &opaqueInstances, &seeThroughInstances})
        glGenBuffers(1, &instances->Buffer);
    glGenVertexArrays(1, &lineVao);
    glGenBuffers(1, &lineBuffer);
    glBindVertexArray(lineVao);
    glBindBuffer(GL_ARRAY_BUFFER, lineBuffer);
    const GLsizei stride = FLOATS_PER_LINE_VERTEX * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    glBindVertexArray(0);
    for (const ShaderProgram* program : {&litInstanced, &litSingle})
    {
        program->Use();
        glUniform1i(program->Uniform("uMainTex"), 0);
        glUniform1i(program->Uniform("uShadowMap"), 1);
    }
    shadowMap.Resize(Settings.ShadowMapSize);
    const char* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    const std::string_view rasteriser = name ? name : "";
    software = rasteriser.find("llvmpipe") != std::string_view::npos ||
               rasteriser.find("softpipe") != std::string_view::npos ||
               rasteriser.find("SwiftShader") != std::string_view::npos;
}

Renderer::~Renderer()
{
    glDeleteVertexArrays(1, &emptyVao);
    for (InstanceBuffer* instances : {&shadowInstances, &opaqueInstances, &seeThroughInstances})
        glDeleteBuffers(1, &instances->Buffer);
    glDeleteVertexArrays(1, &lineVao);
    glDeleteBuffers(1, &lineBuffer);
}

void Renderer::ReleaseUnused()
{
    meshes.ReleaseUnused();
    textures.ReleaseUnused();
}

void Renderer::Render(const SceneObject& root, CameraHandle& camera, int width, int height)
{
    const SceneObject* roots[] = {&root};
    Render(roots, camera, width, height);
}

void Renderer::Render(std::span<const SceneObject* const> roots, CameraHandle& camera, int width, int height)
{
    startFrame();
    for (const SceneObject* root : roots)
        if (root && root->ActiveInHierarchy())
            collect(*root, worldMatrixOf(root->GetParent()));
    drawFrame(camera, width, height);
}

void Renderer::Render(const Scene& scene, CameraHandle& camera, int width, int height)
{
    startFrame();
    scene.ForEachLive<RenderHandle>([&](RenderHandle& renderer) { addListed(renderer); });
    drawFrame(camera, width, height);
}

void Renderer::startFrame()
{
    float frameMilliseconds = stats.FrameMilliseconds;
    stats = {};
    stats.FrameMilliseconds = frameMilliseconds;
    items.clear();
}

void Renderer::addListed(RenderHandle& renderer)
{
    // A live renderer is enabled on an object active in the running scene: what the walk of the
    // roots would find.
    ++stats.Objects;
    const SceneObject* object = renderer.Object();
    const GpuMesh* mesh = meshes.Get(renderer.GetMesh(), object);
    if (!mesh)
        return;
    ++stats.Renderers;
    RenderHandle::DrawCache& cache = renderer.drawCache;
    const uint64_t stamp = object->TransformStamp();
    const TriangleMesh* source = renderer.GetMesh().get();
    if (!cache.Valid || cache.Stamp != stamp || cache.Mesh != source ||
        cache.MeshGeneration != meshGeneration)
    {
        cache.World = worldMatrixOf(object);
        cache.Bounds = cache.World.TransformBox(mesh->Bounds);
        cache.Stamp = stamp;
        cache.Mesh = source;
        cache.MeshGeneration = meshGeneration;
        cache.Valid = true;
    }
    items.push_back({mesh, renderer.GetDrawnMaterial().get(), cache.World, cache.Bounds,
                     renderer.Shadows == ShadowMode::ShadowsOnly});
}

void Renderer::drawFrame(CameraHandle& camera, int width, int height)
{
    // Collecting uploads meshes but binds no framebuffer: this is still the caller's target.
    GLint target = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    width = std::max(width, 1);
    height = std::max(height, 1);
    camera.Aspect = static_cast<float>(width) / static_cast<float>(height);
    visible.clear();
    casters.clear();
    seeThrough.clear();

    std::array<Plane, 6> frustum = camera.GetFrustumPlanes();
    for (int i = 0; i < static_cast<int>(items.size()); ++i)
    {
        const DrawItem& item = items[static_cast<size_t>(i)];
        if (item.ShadowsOnly)
            continue;
        if (Settings.FrustumCulling && !Plane::TestPlanesBox(frustum, item.Bounds))
            ++stats.CulledRenderers;
        else
        {
            visible.push_back(i);
            if (item.Mesh->OpaqueCount < item.Mesh->IndexCount)
                seeThrough.push_back(i);
        }
    }
    stats.DrawnRenderers = static_cast<int>(visible.size());

    shadowMap.Resize(Settings.ShadowMapSize);
    Light light = fitLight(camera);
    if (Settings.Shadows)
    {
        selectCasters(light);
        stats.ShadowCasters = static_cast<int>(casters.size());
    }
    chooseFaceGroups(camera);
    if (Settings.Shadows)
        drawShadowPass(light);

    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(target));
    bool multisampled = Settings.Samples > 1 && multisample.Bind(width, height, Settings.Samples);
    bool smoothed = !multisampled && Settings.SmoothEdges && smoothing.Bind(width, height);
    glViewport(0, 0, width, height);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    Mat4 viewProjection = camera.ProjectionMatrix() * camera.ViewMatrix();
    // The sky goes behind the opaque meshes, so it is shaded only where they left the background.
    drawMainPass(camera, viewProjection, light);
    drawSky(camera);
    drawSeeThroughPass();
    glDisable(GL_CULL_FACE);
    drawLines(viewProjection);
    glBindVertexArray(0);
    if (multisampled)
        multisample.ResolveInto(static_cast<GLuint>(target));
    else if (smoothed)
        smoothing.ApplyInto(static_cast<GLuint>(target), emptyVao);
    // Streamed cities drop blocks all the time; their meshes stay shared, but a mesh nobody
    // holds any more should not keep its GPU copy for ever.
    if (++frameCount % RELEASE_INTERVAL == 0)
        ReleaseUnused();
}

void Renderer::setFaceCulling() const
{
    if (!Settings.CullBackFaces)
    {
        glDisable(GL_CULL_FACE);
        return;
    }
    // The view turns the camera's +z into OpenGL's -z, a mirroring: front faces come out clockwise.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CW);
}

void Renderer::collect(const SceneObject& object, const Mat4& parentWorld)
{
    if (!object.ActiveSelf())
        return;
    ++stats.Objects;
    Mat4 world = parentWorld * Mat4::TRS(object.LocalPosition(), object.LocalRotation(), object.LocalScale());
    for (const auto& component : object.GetAllComponents())
    {
        auto* renderer = dynamic_cast<const RenderHandle*>(component.get());
        if (!renderer || !renderer->Enabled())
            continue;
        const GpuMesh* mesh = meshes.Get(renderer->GetMesh(), &object);
        if (!mesh)
            continue;
        ++stats.Renderers;
        items.push_back({mesh, renderer->GetDrawnMaterial().get(), world, world.TransformBox(mesh->Bounds),
                         renderer->Shadows == ShadowMode::ShadowsOnly});
    }
    for (const auto& child : object.GetChildren())
        collect(*child, world);
}

void Renderer::selectCasters(const Light& light)
{
    // A lit point reads the map only near its own place, and is darkened there only by what lies
    // nearer the sun than itself; so what casts a shadow outside the places drawn renderers read,
    // or only beyond (below) every drawn point there, changes no pixel: skipping it leaves the
    // picture exactly as it was. Each cell keeps the greatest light depth of the drawn points over
    // it.
    constexpr float NONE = std::numeric_limits<float>::lowest();
    receiverDepths.assign(static_cast<size_t>(RECEIVER_GRID * RECEIVER_GRID), NONE);
    const float reach = RECEIVER_REACH_TEXELS / static_cast<float>(shadowMap.Side());
    // The grid cells a box covers on the map, widened by margin; false when it lies off the map,
    // where points are lit without reading it.
    struct Cells
    {
        int X0, X1, Y0, Y1;
    };
    auto cellsOf = [&](const Box& bounds, float margin, Cells& cells, Vec3& lo, Vec3& hi)
    {
        Box footprint = light.ShadowMatrix.TransformBox(bounds);
        lo = footprint.Min();
        hi = footprint.Max();
        if (hi.x + margin <= 0.0f || lo.x - margin >= 1.0f || hi.y + margin <= 0.0f || lo.y - margin >= 1.0f)
            return false;
        auto cell = [](float at)
        {
            return std::clamp(static_cast<int>(std::floor(at * RECEIVER_GRID)), 0, RECEIVER_GRID - 1);
        };
        cells = {cell(lo.x - margin), cell(hi.x + margin), cell(lo.y - margin), cell(hi.y + margin)};
        return true;
    };
    Cells cells{};
    Vec3 lo, hi;
    for (int i : visible)
    {
        // Beyond the shadows' depth nothing reads the map: what shadows only such points is left out.
        const Box& bounds = items[static_cast<size_t>(i)].Bounds;
        Vec3 half = bounds.Size * 0.5f;
        float nearest = Vec3::Dot(bounds.Center - light.Eye, light.Forward) -
                        (std::fabs(light.Forward.x) * half.x + std::fabs(light.Forward.y) * half.y +
                         std::fabs(light.Forward.z) * half.z);
        if (nearest > light.Depth || !cellsOf(bounds, reach, cells, lo, hi))
            continue;
        // The normal offset moves a lit point's reading up to that much deeper.
        float deepest = hi.z + light.ReadDepthReach;
        for (int y = cells.Y0; y <= cells.Y1; ++y)
            for (int x = cells.X0; x <= cells.X1; ++x)
            {
                float& cell = receiverDepths[static_cast<size_t>(y * RECEIVER_GRID + x)];
                cell = std::max(cell, deepest);
            }
    }
    for (int i = 0; i < static_cast<int>(items.size()); ++i)
    {
        const Box& bounds = items[static_cast<size_t>(i)].Bounds;
        if (!Plane::TestPlanesBox(light.Volume, bounds) || !cellsOf(bounds, 0.0f, cells, lo, hi))
            continue;
        bool read = false;
        for (int y = cells.Y0; y <= cells.Y1 && !read; ++y)
            for (int x = cells.X0; x <= cells.X1 && !read; ++x)
                read = receiverDepths[static_cast<size_t>(y * RECEIVER_GRID + x)] >= lo.z;
        if (read || !Settings.SkipUnseenCasters)
            casters.push_back(i);
        else
            ++stats.SkippedCasters;
    }
}

void Renderer::chooseFaceGroups(const CameraHandle& camera)
{
    // Without back-face culling every face is drawn from both sides, so none may be left out.
    skipGroups = Settings.SkipBackFacingGroups && Settings.CullBackFaces;
    if (!skipGroups)
        return;
    drawnGroups.assign(items.size(), 0);
    castGroups.assign(items.size(), 0);
    Vec3 eye = camera.Position();
    Vec3 toSun = -sunDirectionOf(Settings);
    Vec3 local;
    for (int i : visible)
    {
        const DrawItem& item = items[static_cast<size_t>(i)];
        if (item.Mesh->Faces && intoFrame(item.World, eye, true, local))
            drawnGroups[static_cast<size_t>(i)] = item.Mesh->Faces->KeyFromPoint(local);
    }
    for (int i : casters)
    {
        const DrawItem& item = items[static_cast<size_t>(i)];
        if (item.Mesh->Faces && intoFrame(item.World, toSun, false, local))
            castGroups[static_cast<size_t>(i)] = item.Mesh->Faces->KeyFromDirection(local);
    }
}

Renderer::Light Renderer::fitLight(const CameraHandle& camera) const
{
    Vec3 toward = sunDirectionOf(Settings);
    Quat lightRotation = Quat::LookRotation(toward);
    Vec3 right = lightRotation * Vec3{1, 0, 0};
    Vec3 up = lightRotation * Vec3{0, 1, 0};

    // The box, in the sun's axes, around the part of the view volume that receives shadows.
    CameraHandle::Lens lens = camera.GetLens();
    float nearDistance = lens.Near;
    float farDistance = std::max(std::min(lens.Far, Settings.ShadowDistance), nearDistance + 0.01f);
    float tanY = lens.TanHalfHeight;
    float tanX = tanY * lens.Aspect;
    Vec3 position = camera.Position();
    Quat rotation = camera.Rotation();
    Vec3 lo{1e30f, 1e30f, 1e30f}, hi{-1e30f, -1e30f, -1e30f};
    for (float distance : {nearDistance, farDistance})
        for (float sx : {-1.0f, 1.0f})
            for (float sy : {-1.0f, 1.0f})
            {
                Vec3 corner =
                    position + rotation * Vec3{sx * tanX * distance, sy * tanY * distance, distance};
                Vec3 l{Vec3::Dot(corner, right), Vec3::Dot(corner, up), Vec3::Dot(corner, toward)};
                lo = {std::min(lo.x, l.x), std::min(lo.y, l.y), std::min(lo.z, l.z)};
                hi = {std::max(hi.x, l.x), std::max(hi.y, l.y), std::max(hi.z, l.z)};
            }
    // The map's texel grid stays fixed in the world: the square side grows in steps of an eighth of
    // a power of two and its corner snaps to whole texels, so shadow edges stand still while the
    // camera moves and turns a little.
    int side = shadowMap.Side();
    float extent = std::max({hi.x - lo.x, hi.y - lo.y, 0.01f});
    float step = std::exp2(std::floor(std::log2(extent))) / 8.0f;
    extent = std::ceil(extent / step) * step;
    float texel = extent / static_cast<float>(side);
    float cx = std::floor(((lo.x + hi.x) * 0.5f - extent * 0.5f) / texel) * texel;
    float cy = std::floor(((lo.y + hi.y) * 0.5f - extent * 0.5f) / texel) * texel;

    float back = lo.z - SHADOW_CASTER_REACH;
    Vec3 eye = right * (cx + extent * 0.5f) + up * (cy + extent * 0.5f) + toward * back;
    float half = extent * 0.5f;
    Light light;
    light.ViewProjection =
        Mat4::Orthographic(-half, half, -half, half, 0.0f, hi.z - back) * Mat4::View(eye, lightRotation);
    Mat4 bias;
    bias.M = {0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, 0.5f, 0.5f, 0.5f, 1};
    light.ShadowMatrix = bias * light.ViewProjection;
    Vec3 centre = eye + toward * ((hi.z - back) * 0.5f);
    light.Volume = {Plane(right, centre - right * half),
                    Plane(-right, centre + right * half),
                    Plane(up, centre - up * half),
                    Plane(-up, centre + up * half),
                    Plane(toward, eye),
                    Plane(-toward, eye + toward * (hi.z - back))};
    light.Texel = texel;
    // The normal offset (1.5 texels) in the map's depth units, doubled for rounding.
    light.ReadDepthReach = 3.0f * texel / (hi.z - back);
    light.Depth = farDistance;
    light.FadeFrom = farDistance * (1.0f - RenderSettings::SHADOW_FADE_SHARE);
    light.Eye = position;
    light.Forward = rotation * Vec3{0, 0, 1};
    return light;
}

void Renderer::drawSky(const CameraHandle& camera)
{
    CameraHandle::Lens lens = camera.GetLens();
    float tanY = lens.TanHalfHeight;
    Quat q = camera.Rotation();
    // The sky lies on the far plane: it fills what the cleared depth still holds.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    sky.Use();
    Vec3 f = q * Vec3{0, 0, 1}, r = q * Vec3{tanY * lens.Aspect, 0, 0}, u = q * Vec3{0, tanY, 0};
    glUniform3f(sky.Uniform("uForward"), f.x, f.y, f.z);
    glUniform3f(sky.Uniform("uRight"), r.x, r.y, r.z);
    glUniform3f(sky.Uniform("uUp"), u.x, u.y, u.z);
    setColor3(sky.Uniform("uZenith"), Settings.SkyZenith);
    setColor3(sky.Uniform("uHorizon"), Settings.SkyHorizon);
    setColor3(sky.Uniform("uGround"), Settings.SkyGround);
    Vec3 toSun = -sunDirectionOf(Settings);
    glUniform3f(sky.Uniform("uToSun"), toSun.x, toSun.y, toSun.z);
    setColor3(sky.Uniform("uSunColor"), Settings.SunColor);
    glUniform1f(sky.Uniform("uSunDiscCosine"), Settings.SunDiscCosine);
    setColor3(sky.Uniform("uSkyAmbient"), Settings.SkyAmbient);
    Vec3 eye = camera.Position();
    glUniform3f(sky.Uniform("uCameraPosition"), eye.x, eye.y, eye.z);
    glUniform2f(sky.Uniform("uFogRange"), Settings.FogStart, Settings.FogEnd);
    glUniform2f(sky.Uniform("uGroundPlane"), Settings.Ground ? 1.0f : 0.0f, Settings.GroundHeight);
    setColor3(sky.Uniform("uGroundColor"), Settings.GroundColor);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.DrawCalls;
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
}

void Renderer::drawShadowPass(const Light& light)
{
    shadowMap.BindForDrawing();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    setFaceCulling();
    // Slope-scaled offset keeps lit faces from shadowing themselves.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(2.0f, 4.0f);
    const ShaderProgram& program = Settings.Instancing ? depthInstanced : depthSingle;
    program.Use();
    glUniformMatrix4fv(program.Uniform("uViewProjection"), 1, GL_FALSE, light.ViewProjection.M.data());
    // Glass lets the sun through: only opaque triangles cast shadows.
    drawBatches(casters, false, program, false, Part::Opaque, shadowInstances,
                skipGroups ? &castGroups : nullptr);
    glDisable(GL_POLYGON_OFFSET_FILL);
}

void Renderer::drawMainPass(const CameraHandle& camera, const Mat4& viewProjection, const Light& light)
{
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    setFaceCulling();
    const ShaderProgram& program = Settings.Instancing ? litInstanced : litSingle;
    program.Use();
    glUniformMatrix4fv(program.Uniform("uViewProjection"), 1, GL_FALSE, viewProjection.M.data());
    glUniformMatrix4fv(program.Uniform("uShadowMatrix"), 1, GL_FALSE, light.ShadowMatrix.M.data());
    glUniform1f(program.Uniform("uShadowsOn"), Settings.Shadows ? 1.0f : 0.0f);
    glUniform1f(program.Uniform("uShadowTexel"), 1.0f / static_cast<float>(shadowMap.Side()));
    glUniform1f(program.Uniform("uShadowNormalOffset"), light.Texel * 1.5f);
    glUniform3f(program.Uniform("uCameraForward"), light.Forward.x, light.Forward.y, light.Forward.z);
    glUniform2f(program.Uniform("uShadowFade"), light.FadeFrom, light.Depth);
    Vec3 toSun = -sunDirectionOf(Settings);
    glUniform3f(program.Uniform("uToSun"), toSun.x, toSun.y, toSun.z);
    setColor3(program.Uniform("uSunColor"), Settings.SunColor);
    setColor3(program.Uniform("uSkyAmbient"), Settings.SkyAmbient);
    setColor3(program.Uniform("uGroundAmbient"), Settings.GroundAmbient);
    setColor3(program.Uniform("uFogColor"), Settings.SkyHorizon);
    glUniform2f(program.Uniform("uFogRange"), Settings.FogStart, Settings.FogEnd);
    Vec3 eye = camera.Position();
    glUniform3f(program.Uniform("uCameraPosition"), eye.x, eye.y, eye.z);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadowMap.Texture());
    glActiveTexture(GL_TEXTURE0);
    glUniform1f(program.Uniform("uSeeThrough"), 0.0f);
    drawBatches(visible, true, program, true, Part::Opaque, opaqueInstances,
                skipGroups ? &drawnGroups : nullptr);
}

void Renderer::drawSeeThroughPass()
{
    if (seeThrough.empty())
        return;
    // Glass panes of one colour blend to the same result in any order, so the batches need no
    // sorting by distance; depth writes stay off so panes behind panes still show.
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glDepthMask(GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    setFaceCulling();
    // The sky came between: the lit program keeps the uniforms the opaque pass gave it.
    const ShaderProgram& program = Settings.Instancing ? litInstanced : litSingle;
    program.Use();
    glUniform1f(program.Uniform("uSeeThrough"), 1.0f);
    drawBatches(seeThrough, true, program, true, Part::SeeThrough, seeThroughInstances);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void Renderer::mergeFewCopies(std::vector<int>& order, bool withMaterial, std::vector<uint8_t>& groups) const
{
    auto sameBatch = [&](int a, int b)
    {
        const DrawItem& x = items[static_cast<size_t>(a)];
        const DrawItem& y = items[static_cast<size_t>(b)];
        return x.Mesh == y.Mesh && (!withMaterial || x.Mat == y.Mat);
    };
    auto groupOf = [&](size_t at) -> uint8_t&
    {
        return groups[static_cast<size_t>(order[at])];
    };
    // Calls a run of one key at [a, b) with few copies.
    auto eachFew = [&](size_t start, size_t end, auto&& call)
    {
        for (size_t a = start, b = start; a < end; a = b)
        {
            for (b = a + 1; b < end && groupOf(b) == groupOf(a);)
                ++b;
            if (b - a < FEW_COPIES)
                call(a, b);
        }
    };
    for (size_t start = 0; start < order.size();)
    {
        size_t end = start + 1;
        while (end < order.size() && sameBatch(order[start], order[end]))
            ++end;
        // The runs of few copies share one call that leaves out the groups all of them may.
        unsigned common = FaceGroups::KEYS - 1;
        int fewRuns = 0;
        eachFew(start, end,
                [&](size_t a, size_t)
                {
                    common &= groupOf(a);
                    ++fewRuns;
                });
        if (fewRuns >= 2)
        {
            eachFew(start, end,
                    [&](size_t a, size_t b)
                    {
                        for (size_t k = a; k < b; ++k)
                            groupOf(k) = static_cast<uint8_t>(common);
                    });
            std::sort(order.begin() + static_cast<std::ptrdiff_t>(start),
                      order.begin() + static_cast<std::ptrdiff_t>(end),
                      [&](int a, int b)
                      {
                          uint8_t ka = groups[static_cast<size_t>(a)], kb = groups[static_cast<size_t>(b)];
                          return ka != kb ? ka < kb : a < b;
                      });
        }
        start = end;
    }
}

void Renderer::drawBatches(std::vector<int>& order, bool withMaterial, const ShaderProgram& program, bool lit,
                           Part part, InstanceBuffer& instances, std::vector<uint8_t>* groups)
{
    auto groupsOf = [&](int item)
    {
        return groups ? (*groups)[static_cast<size_t>(item)] : uint8_t{0};
    };
    if (order.empty())
        return;
    std::sort(order.begin(), order.end(),
              [&](int a, int b)
              {
                  const DrawItem& x = items[static_cast<size_t>(a)];
                  const DrawItem& y = items[static_cast<size_t>(b)];
                  // By the order meshes and materials were made, not their addresses, so that
                  // coplanar faces resolve the same way in every run.
                  if (x.Mesh != y.Mesh)
                      return x.Mesh->Order < y.Mesh->Order;
                  if (withMaterial && x.Mat != y.Mat)
                      return (x.Mat ? x.Mat->Order() + 1 : 0) < (y.Mat ? y.Mat->Order() + 1 : 0);
                  if (groupsOf(a) != groupsOf(b))
                      return groupsOf(a) < groupsOf(b);
                  return a < b;
              });
    if (groups)
        mergeFewCopies(order, withMaterial, *groups);
    if (Settings.Instancing)
    {
        instanceData.clear();
        for (int i : order)
        {
            const auto& m = items[static_cast<size_t>(i)].World.M;
            instanceData.insert(instanceData.end(), m.begin(), m.end());
        }
        // A view that holds still draws the same instances frame after frame: upload only changes.
        if (!instances.Filled || instances.Uploaded != instanceData)
        {
            glBindBuffer(GL_ARRAY_BUFFER, instances.Buffer);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instanceData.size() * sizeof(float)),
                         instanceData.data(), GL_STREAM_DRAW);
            instances.Uploaded = instanceData;
            instances.Filled = true;
            ++stats.InstanceUploads;
        }
    }
    GLint modelLocation = Settings.Instancing ? -1 : program.Uniform("uModel");
    const Material* currentMaterial = nullptr;
    bool first = true;
    size_t start = 0;
    while (start < order.size())
    {
        const DrawItem& head = items[static_cast<size_t>(order[start])];
        size_t end = start + 1;
        while (end < order.size())
        {
            const DrawItem& next = items[static_cast<size_t>(order[end])];
            if (next.Mesh != head.Mesh || (withMaterial && next.Mat != head.Mat) ||
                groupsOf(order[end]) != groupsOf(order[start]))
                break;
            ++end;
        }
        // A list of kept face groups goes into the index buffer when first used: bind the mesh
        // first.
        glBindVertexArray(head.Mesh->Vao);
        FaceGroups::Range range{head.Mesh->OpaqueCount, head.Mesh->IndexCount - head.Mesh->OpaqueCount};
        if (part == Part::Opaque)
            range = groups && head.Mesh->Faces ? head.Mesh->Faces->Select(groupsOf(order[start]))
                                               : FaceGroups::Range{0, head.Mesh->OpaqueCount};
        const GLsizei count = range.Count;
        const void* firstIndex =
            reinterpret_cast<const void*>(static_cast<size_t>(range.First) * sizeof(GLuint));
        if (count == 0)
        {
            start = end;
            continue;
        }
        (lit ? stats.Triangles : stats.ShadowTriangles) +=
            static_cast<int>(count / 3 * static_cast<GLsizei>(end - start));
        if (part == Part::SeeThrough)
            ++stats.TransparentBatches;
        if (lit && (first || head.Mat != currentMaterial))
        {
            applyMaterial(program, head.Mat);
            currentMaterial = head.Mat;
            first = false;
        }
        if (Settings.Instancing)
        {
            // ES 3.0 has no base instance: point the instance columns at this batch's matrices.
            glBindBuffer(GL_ARRAY_BUFFER, instances.Buffer);
            const GLsizei stride = FLOATS_PER_INSTANCE * sizeof(float);
            for (GLuint column = 0; column < 4; ++column)
            {
                GLuint location = FIRST_INSTANCE_ATTRIBUTE + column;
                size_t offset = (start * FLOATS_PER_INSTANCE + column * 4) * sizeof(float);
                glEnableVertexAttribArray(location);
                glVertexAttribPointer(location, 4, GL_FLOAT, GL_FALSE, stride,
                                      reinterpret_cast<const void*>(offset));
            }
            glDrawElementsInstanced(GL_TRIANGLES, count, GL_UNSIGNED_INT, firstIndex,
                                    static_cast<GLsizei>(end - start));
            ++stats.DrawCalls;
        }
        else
        {
            for (GLuint column = 0; column < 4; ++column)
                glDisableVertexAttribArray(FIRST_INSTANCE_ATTRIBUTE + column);
            for (size_t k = start; k < end; ++k)
            {
                glUniformMatrix4fv(modelLocation, 1, GL_FALSE,
                                   items[static_cast<size_t>(order[k])].World.M.data());
                glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_INT, firstIndex);
                ++stats.DrawCalls;
            }
        }
        start = end;
    }
}

void Renderer::applyMaterial(const ShaderProgram& program, const Material* material)
{
    static const std::shared_ptr<Texture> NONE;
    Color color = material ? material->MainColor() : Color::White();
    glUniform4f(program.Uniform("uColor"), color.r, color.g, color.b, color.a);
    Vec2 scale = material ? material->MainTextureScale() : Vec2{1, 1};
    Vec2 offset = material ? material->MainTextureOffset() : Vec2{};
    glUniform4f(program.Uniform("uTextureTransform"), scale.x, scale.y, offset.x, offset.y);
    glBindTexture(GL_TEXTURE_2D, textures.Get(material ? material->MainTexture() : NONE));
}

void Renderer::drawLines(const Mat4& viewProjection)
{
    const auto& current = DebugLines::Lines();
    if (current.empty())
        return;
    lineData.clear();
    for (const DebugLines::Line& line : current)
        for (Vec3 p : {line.Start, line.End})
            lineData.insert(lineData.end(),
                            {p.x, p.y, p.z, line.Colour.r, line.Colour.g, line.Colour.b, line.Colour.a});
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    lines.Use();
    glUniformMatrix4fv(lines.Uniform("uViewProjection"), 1, GL_FALSE, viewProjection.M.data());
    glBindVertexArray(lineVao);
    glBindBuffer(GL_ARRAY_BUFFER, lineBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(lineData.size() * sizeof(float)), lineData.data(),
                 GL_STREAM_DRAW);
    // Multisampled, a line one pixel wide spreads over two half-covered pixels; two pixels wide it
    // keeps its full colour along its middle (drivers clamp the width to what they offer).
    glLineWidth(multisample.Samples() > 1 ? 2.0f : 1.0f);
    glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(current.size() * 2));
    ++stats.DrawCalls;
    stats.DebugLines = static_cast<int>(current.size());
    glLineWidth(1.0f);
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
}
