#pragma once

#include "engine/math/Mat4.h"
#include "engine/math/Plane.h"
#include "engine/render/EdgeSmoothing.h"
#include "engine/render/MeshCache.h"
#include "engine/render/MultisampleTarget.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/RenderStats.h"
#include "engine/render/ShaderProgram.h"
#include "engine/render/ShadowMap.h"
#include "engine/render/TextureCache.h"

#include <array>
#include <memory>
#include <span>
#include <vector>

class CameraHandle;
class Material;
class RenderHandle;
class Scene;
class SceneObject;

// Draws a scene: sun shadows, lit renderers batched by mesh and material, the sky (with the sun and
// a ground out to the horizon) where they left the background, their see-through triangles
// blended over that, then the debug lines of the frame, all multisampled and resolved onto the
// target. Only the renderers whose shadows can fall on what is drawn go into the shadow map. It draws into
// whatever framebuffer is bound (a surface binds its own) and restores that binding. Belongs to the OpenGL
// ES 3.0 context current when it is made (one renderer per surface) and must go before that context; main
// thread only.
class Renderer
{
public:
    // Builds the programs and GPU state; throws std::runtime_error when a shader does not build.
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Lighting, fog, sky, shadows and batching of the coming frames.
    RenderSettings Settings;

    // Draws the active renderers of root and its active descendants as seen by camera into a
    // width x height target, sets the camera's Aspect from it, then draws and clears the debug
    // lines. A root that is not active in its hierarchy draws the sky only.
    void Render(const SceneObject& root, CameraHandle& camera, int width, int height);
    // The same for a scene of several roots, drawn together (shadows and batches span them all).
    // Null entries are skipped.
    void Render(std::span<const SceneObject* const> roots, CameraHandle& camera, int width, int height);
    // The same for the live renderers of a running scene, taken from the scene's list of them
    // rather than by walking its objects: the same picture as drawing its roots.
    void Render(const Scene& scene, CameraHandle& camera, int width, int height);
    // Whether the context draws in software (llvmpipe, softpipe, SwiftShader), where multisampling
    // costs several times the frame and SmoothEdges is the cheap choice.
    bool SoftwareRasteriser() const { return software; }
    // What the last frame drew; the frame loop may fill in FrameMilliseconds.
    RenderStats& Stats() { return stats; }
    // The meshes uploaded so far (each shared mesh counts once).
    size_t UploadedMeshes() const { return meshes.Count(); }
    // Uploads a mesh again at its next use, after its vertices changed.
    void InvalidateMesh(const TriangleMesh* mesh)
    {
        meshes.Invalidate(mesh);
        ++meshGeneration;
    }
    // Frees GPU copies of meshes and textures that no object holds any more (also done by itself
    // every few hundred frames).
    void ReleaseUnused();

private:
    struct DrawItem
    {
        const GpuMesh* Mesh;
        const Material* Mat;
        Mat4 World;
        Box Bounds;
        bool ShadowsOnly;
    };
    struct Light
    {
        Mat4 ViewProjection;
        Mat4 ShadowMatrix;
        std::array<Plane, 6> Volume;
        float Texel;
        // How much deeper than its surface a lit point may read the map, in the map's depth units.
        float ReadDepthReach;
        // Shadows fall up to this depth along the camera's view (the settings' ShadowDistance, or
        // less when the lens ends before), fading out over its last part.
        float Depth;
        float FadeFrom;
        Vec3 Eye;
        Vec3 Forward;
    };

    // Instance matrices of one pass in a buffer of their own, uploaded only when they changed.
    struct InstanceBuffer
    {
        GLuint Buffer = 0;
        std::vector<float> Uploaded;
        bool Filled = false;
    };

    void collect(const SceneObject& object, const Mat4& parentWorld);
    void startFrame();
    void addListed(RenderHandle& renderer);
    void drawFrame(CameraHandle& camera, int width, int height);
    // Keeps the casters whose light-space footprint meets that of a drawn renderer (with the
    // filter's reach around it): the others shadow nothing that is seen.
    void selectCasters(const Light& light);
    Light fitLight(const CameraHandle& camera) const;
    void setFaceCulling() const;
    void drawSky(const CameraHandle& camera);
    void drawShadowPass(const Light& light);
    // Which triangles of each mesh a pass draws.
    enum class Part
    {
        Opaque,
        SeeThrough
    };

    // Picks, for each drawn renderer and each caster, the groups of its mesh's faces that its
    // pass leaves out because they show their backs to the camera or the sun (FaceGroups).
    void chooseFaceGroups(const CameraHandle& camera);
    void drawMainPass(const CameraHandle& camera, const Mat4& viewProjection, const Light& light);
    // Blends the see-through triangles of the visible renderers over the finished opaque frame,
    // without writing depth; the lit program of the main pass is still in use.
    void drawSeeThroughPass();
    void drawLines(const Mat4& viewProjection);
    // Draws the part of the items listed in order, one batch per run of equal mesh (and material
    // when withMaterial is set, and face groups left out when groups is given: a key per item, see
    // FaceGroups); program is the instanced or the per-object variant.
    void drawBatches(std::vector<int>& order, bool withMaterial, const ShaderProgram& program, bool lit,
                     Part part, InstanceBuffer& instances, std::vector<uint8_t>* groups = nullptr);
    // Within each run of equal mesh (and material) in order, sorted by face groups, gives the
    // runs of one key with few copies the groups they all leave out, so that they share one call.
    void mergeFewCopies(std::vector<int>& order, bool withMaterial, std::vector<uint8_t>& groups) const;
    void applyMaterial(const ShaderProgram& program, const Material* material);

    ShaderProgram litInstanced;
    ShaderProgram litSingle;
    ShaderProgram depthInstanced;
    ShaderProgram depthSingle;
    ShaderProgram sky;
    ShaderProgram lines;
    MeshCache meshes;
    TextureCache textures;
    ShadowMap shadowMap;
    MultisampleTarget multisample;
    EdgeSmoothing smoothing;
    GLuint emptyVao = 0;
    InstanceBuffer shadowInstances;
    InstanceBuffer opaqueInstances;
    InstanceBuffer seeThroughInstances;
    GLuint lineVao = 0;
    GLuint lineBuffer = 0;
    RenderStats stats;
    unsigned frameCount = 0;
    bool software = false;

    // Per-frame lists, cleared and refilled so a steady scene allocates nothing.
    std::vector<DrawItem> items;
    std::vector<int> visible;
    std::vector<int> casters;
    std::vector<int> seeThrough;
    // Per item, the face groups its mesh leaves out in the main pass and in the shadow map.
    std::vector<uint8_t> drawnGroups;
    std::vector<uint8_t> castGroups;
    bool skipGroups = false;
    std::vector<float> instanceData;
    std::vector<float> lineData;
    // Light-space cells (RECEIVER_GRID x RECEIVER_GRID over the shadow map): the greatest depth
    // from the sun at which drawn renderers read the map there (lowest float where none do).
    std::vector<float> receiverDepths;

    // Grows with every InvalidateMesh of any renderer: cached bounds of renderers are then
    // worked out again.
    static inline uint64_t meshGeneration = 1;
};
