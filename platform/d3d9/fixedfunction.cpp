#include "platform/d3d9/fixedfunction.h"

#include "platform/core/faults.h"
#include "platform/d3d9/d3d9.h"
#include "platform/d3d9/stageops.h"

#include "platform/core/debugout.h"

#include <algorithm>

namespace qev_d3d9 {

namespace {

std::string num(int i)
{
    return std::to_string(i);
}

std::string declaration(const char* type, const char* name)
{
    return std::string("    ") + type + " " + name + ";\n";
}

std::string declaration(const char* type, const char* name, int length)
{
    return std::string("    ") + type + " " + name + "[" + num(length) + "];\n";
}

// An input of the vertex stage at its attribute location.
std::string attribute(attributeLocation location, const char* type, const std::string& name)
{
    return "layout(location = " + num(location) + ") in " + type + " " + name + ";\n";
}

// A vertex's texture set widened to four components the way the fixed-function pipeline does
// before a texture transform: a 1 follows the last given component, zeros fill the rest.
std::string paddedSet(int set, int size)
{
    // A set (u, v) becomes (u, v, 1, 0), so the third column of a texture matrix acts as its
    // translation.
    std::string v = "inTex" + num(set);
    switch (size) {
    case 1: return "vec4(" + v + ".x, 1.0, 0.0, 0.0)";
    case 2: return "vec4(" + v + ".xy, 1.0, 0.0)";
    case 3: return "vec4(" + v + ".xyz, 1.0)";
    case 4: return v;
    // Size 0 means the vertex lacks the set. Its inTex input was not declared then, so the text
    // must not name it; the coordinates read as (0, 0) padded like a two-component set.
    default: return "vec4(0.0, 0.0, 1.0, 0.0)";
    }
}

// The key picks a vertex colour only when the layout has one, so the input named here has been
// declared.
std::string materialColour(std::uint8_t source, const char* fromUniform)
{
    switch (source) {
    case fromDiffuse: return "inDiffuse";
    case fromSpecular: return "inSpecular";
    default: return fromUniform;
    }
}

} // namespace

// Expands the lists that uniformMembers also walks, so a member added there reaches both shaders
// and the layout check. Type names are pasted into the GLSL as spelled and must therefore mean
// something there. The light struct comes first because the block uses it.
std::string uniformDeclarations()
{
#define QEV_FF_GLSL_VALUE(type, name) s += declaration(#type, #name);
#define QEV_FF_GLSL_ARRAY(type, name, length) s += declaration(#type, #name, length);
    std::string s = "struct ffLight {\n";
    QEV_FF_LIGHT(QEV_FF_GLSL_VALUE, QEV_FF_GLSL_ARRAY)
    s += "};\nlayout(std140) uniform ffState {\n";
    QEV_FF_UNIFORMS(QEV_FF_GLSL_VALUE, QEV_FF_GLSL_ARRAY)
    s += "};\n";
#undef QEV_FF_GLSL_VALUE
#undef QEV_FF_GLSL_ARRAY
    return s;
}

std::vector<uniformMember> uniformMembers()
{
    std::vector<uniformMember> members;
    const auto add = [&](const std::string& name, std::size_t offset, std::size_t stride = 0) {
        members.push_back({name, offset, stride});
    };
#define QEV_FF_MEMBER_VALUE(type, name) add(#name, offsetof(ffUniforms, name));
#define QEV_FF_MEMBER_ARRAY(type, name, length)                                                    \
    add(#name "[0]", offsetof(ffUniforms, name), sizeof(ffUniforms::name[0]));
#define QEV_FF_LIGHT_VALUE(type, name)                                                             \
    for (int i = 0; i < 2; ++i)                                                                    \
        add("lights[" + num(i) + "]." #name, offsetof(ffUniforms, lights) +                        \
                                                 sizeof(ffLight) * std::size_t(i) +                \
                                                 offsetof(ffLight, name));
#define QEV_FF_LIGHT_ARRAY(type, name, length)
#define QEV_FF_SKIP_LIGHTS(type, name, length)                                                     \
    if (std::string(#name) != "lights") {                                                          \
        QEV_FF_MEMBER_ARRAY(type, name, length)                                                    \
    }
    QEV_FF_UNIFORMS(QEV_FF_MEMBER_VALUE, QEV_FF_SKIP_LIGHTS)
    QEV_FF_LIGHT(QEV_FF_LIGHT_VALUE, QEV_FF_LIGHT_ARRAY)
#undef QEV_FF_MEMBER_VALUE
#undef QEV_FF_MEMBER_ARRAY
#undef QEV_FF_LIGHT_VALUE
#undef QEV_FF_LIGHT_ARRAY
#undef QEV_FF_SKIP_LIGHTS
    return members;
}

namespace {

// [SECTION] The vertex shader, part by part

// The attributes the key's vertices give, and what the vertex stage hands on.
std::string vertexInputs(const ffKey& k)
{
    std::string s = attribute(attrPosition, "vec4", "inPosition");
    if (k.hasNormal)
        s += attribute(attrNormal, "vec3", "inNormal");
    if (k.hasDiffuse)
        s += attribute(attrDiffuse, "vec4", "inDiffuse");
    if (k.hasSpecular)
        s += attribute(attrSpecular, "vec4", "inSpecular");
    if (k.hasPsize)
        s += attribute(attrPsize, "float", "inPsize");
    for (int i = 0; i < caps::TextureCoordinateSets; ++i) {
        if (k.texcoordSizes[i])
            s += attribute(attributeLocation(attrTexcoord0 + i), "vec4", "inTex" + num(i));
    }
    s += "out vec4 vDiffuse;\nout vec4 vSpecular;\n";
    for (int i = 0; i < k.stageCount; ++i) {
        if (k.stages[i].texture)
            s += "out vec4 vTex" + num(i) + ";\n";
    }
    return s;
}

// The vertex's own colours, white and black where it has none.
std::string vertexColours(const ffKey& k)
{
    const std::string colourOrder = glapi::colourOrder;
    std::string s = k.hasDiffuse ? "    vec4 diffuse = inDiffuse" + colourOrder + ";\n"
                                 : "    vec4 diffuse = vec4(1.0);\n";
    s += k.hasSpecular ? "    vec4 specular = inSpecular" + colourOrder + ";\n"
                       : "    vec4 specular = vec4(0.0);\n";
    return s;
}

// Screen pixels with centres on integer coordinates: GL's centres sit half a pixel further (see
// pixelscale.h). Rows are stored top first, so screen y is GL window y as it is. 1 / rhw is w,
// for perspective-correct interpolation.
constexpr const char* pretransformedPosition = R"(
    float w = inPosition.w != 0.0 ? 1.0 / inPosition.w : 1.0;
    vec2 ndc = (inPosition.xy + pixelShift - viewport.xy) / viewport.zw * 2.0 - 1.0;
    gl_Position = vec4(ndc * w, (inPosition.z * 2.0 - 1.0) * w, w);
    vec4 posView = vec4(inPosition.xyz, 1.0);
    vec3 normalView = vec3(0.0);
)";

// Clip space as the API has it (depth 0..w, y up, centres on integer pixels) turned into GL's in
// this one place: y is mirrored because rows are stored top first, depth goes to -w..w, and x, y
// move by pixelShift (see pixelscale.h).
constexpr const char* transformedPosition = R"(
    vec4 posView = worldView * vec4(inPosition.xyz, 1.0);
    vec4 clip = projection * posView;
    vec2 shift = clip.w * 2.0 * pixelShift / viewport.zw;
    gl_Position = vec4(clip.x + shift.x, -clip.y + shift.y,
                       2.0 * clip.z - clip.w, clip.w);
)";

// gl_Position, and the camera-space position and normal that lighting and coordinate
// generation read.
std::string vertexPosition(const ffKey& k)
{
    if (k.pretransformed)
        return pretransformedPosition;
    std::string s = transformedPosition;
    s += k.hasNormal ? "    vec3 normalView = mat3(normalMatrix) * inNormal;\n"
                     : "    vec3 normalView = vec3(0.0);\n";
    if (k.normalize)
        s += "    if (dot(normalView, normalView) > 0.0) normalView = normalize(normalView);\n";
    return s;
}

// Each light's direction and attenuation, and its ambient and diffuse terms. A point or spot light
// beyond its range gives nothing; a spot light's cone fades from theta to phi by the falloff.
constexpr const char* lightTerms = R"(
    for (int i = 0; i < lightCount; ++i) {
        vec3 L;
        float attenuation = 1.0;
        if (int(lights[i].type) == lightDirectional) {
            L = -lights[i].direction;
        } else {
            vec3 toLight = lights[i].position - posView.xyz;
            float d = length(toLight);
            if (d > lights[i].range) continue;
            L = d > 0.0 ? toLight / d : vec3(0.0);
            attenuation = 1.0 / (lights[i].attenuation.x +
                                 lights[i].attenuation.y * d +
                                 lights[i].attenuation.z * d * d);
            if (int(lights[i].type) == lightSpot) {
                float rho = dot(-L, lights[i].direction);
                if (rho <= lights[i].spotCos.y) attenuation = 0.0;
                else if (rho < lights[i].spotCos.x)
                    attenuation *= pow((rho - lights[i].spotCos.y) /
                                       (lights[i].spotCos.x - lights[i].spotCos.y),
                                       lights[i].falloff);
            }
        }
        ambientSum += lights[i].ambient.rgb * attenuation;
        float nDotL = max(dot(normalView, L), 0.0);
        diffuseSum += lights[i].diffuse.rgb * nDotL * attenuation;
)";

// The half vector: toward a local viewer, or along -z for a viewer at infinity (camera space looks
// down +z, so the documentation's (0, 0, 1) would turn H away from a surface facing the camera).
constexpr const char* localHalfVector = "        vec3 H = normalize(L - normalize(posView.xyz));\n";
constexpr const char* distantHalfVector = "        vec3 H = normalize(L + vec3(0.0, 0.0, -1.0));\n";

constexpr const char* specularTerm = R"(
        if (nDotL > 0.0)
            specularSum += lights[i].specular.rgb * attenuation *
                           pow(max(dot(normalView, H), 0.0), materialPower);
)";

constexpr const char* litDiffuse = R"(
    diffuse = clamp(vec4(mEmissive.rgb + mAmbient.rgb * (globalAmbient.rgb + ambientSum)
                         + mDiffuse.rgb * diffuseSum, mDiffuse.a), 0.0, 1.0);
)";

// The lit colours replace the vertex's: the material's colours (or the vertex's, as the
// material sources say) weighted by the sums over the lights.
std::string vertexLighting(const ffKey& k)
{
    // The light types as the lights' `type` holds them, and the key's count of lights.
    std::string s = "    const int lightDirectional = " + num(D3DLIGHT_DIRECTIONAL) + ";\n";
    s += "    const int lightSpot = " + num(D3DLIGHT_SPOT) + ";\n";
    s += "    const int lightCount = " + num(k.lightCount) + ";\n";
    s += "    vec4 mDiffuse = " + materialColour(k.diffuseSource, "materialDiffuse") + ";\n";
    s += "    vec4 mAmbient = " + materialColour(k.ambientSource, "materialAmbient") + ";\n";
    s += "    vec4 mEmissive = " + materialColour(k.emissiveSource, "materialEmissive") + ";\n";
    s += "    vec4 mSpecular = " + materialColour(k.specularSource, "materialSpecular") + ";\n";
    s += "    vec3 ambientSum = vec3(0.0), diffuseSum = vec3(0.0), specularSum = vec3(0.0);\n";
    s += lightTerms;
    if (k.specularEnable) {
        s += k.localViewer ? localHalfVector : distantHalfVector;
        s += specularTerm;
    }
    s += "    }\n";
    s += litDiffuse;
    s += k.specularEnable
             ? "    specular = clamp(vec4(mSpecular.rgb * specularSum, mSpecular.a), 0.0, 1.0);\n"
             : "    specular = vec4(0.0);\n";
    return s;
}

// Each sampling stage's coordinates: the vertex's set or a camera-space vector, through the
// stage's texture matrix when it has one.
std::string vertexCoordinates(const ffKey& k)
{
    std::string s;
    for (int i = 0; i < k.stageCount; ++i) {
        const ffStageKey& st = k.stages[i];
        if (!st.texture)
            continue;
        std::string tc;
        if (st.coordSource == coordCameraNormal)
            tc = "vec4(normalView, 1.0)";
        else if (st.coordSource == coordCameraPosition)
            tc = "vec4(posView.xyz, 1.0)";
        else
            tc = paddedSet(st.coordSource, k.texcoordSizes[st.coordSource]);
        if (st.transformed)
            tc = "textureMatrix[" + num(i) + "] * " + tc;
        s += "    vTex" + num(i) + " = " + tc + ";\n";
    }
    return s;
}

// A point's size in pixels: the vertex's or the state's, scaled by the eye distance when point
// scaling is on, clamped, then drawn through the widened viewport of the guard band at the same
// window position.
constexpr const char* scaledPointSize = R"(
    float De = length(posView.xyz);
    size = pointParams.w * size *
           sqrt(1.0 / (pointScale.x + pointScale.y * De + pointScale.z * De * De));
)";

constexpr const char* clampedPointSize = R"(
    gl_PointSize = clamp(size, pointParams.y, pointParams.z) * pixelScale;
    gl_Position.xy = (gl_Position.xy + pointGuard.zw * gl_Position.w) * pointGuard.xy;
)";

std::string vertexPointSize(const ffKey& k)
{
    std::string s =
        k.hasPsize ? "    float size = inPsize;\n" : "    float size = pointParams.x;\n";
    if (k.pointScale)
        s += scaledPointSize;
    s += clampedPointSize;
    return s;
}

} // namespace

std::string vertexShaderSource(const ffKey& k, const pixelScale& scale)
{
    std::string s = glapi::shaderPrologue;
    s += uniformDeclarations();
    s += scale.glslConstants();
    s += vertexInputs(k);
    s += "void main() {\n";
    s += vertexColours(k);
    s += vertexPosition(k);
    if (k.lighting)
        s += vertexLighting(k);
    s += "    vDiffuse = diffuse;\n    vSpecular = specular;\n";
    s += vertexCoordinates(k);
    if (k.points)
        s += vertexPointSize(k);
    s += "}\n";
    return s;
}

namespace {

// A row's GLSL with its placeholders (stageops.h) filled in.
struct placeholders {
    std::string arg1, arg2, texture, specular;
};
std::string fill(const char* glsl, const placeholders& p)
{
    std::string out;
    for (const char* c = glsl; *c; ++c) {
        if (*c != '$') {
            out += *c;
            continue;
        }
        switch (*++c) {
        case '1': out += p.arg1; break;
        case '2': out += p.arg2; break;
        case 't': out += p.texture; break;
        case 's': out += p.specular; break;
        }
    }
    return out;
}

// An argument's expression; `specular` is what D3DTA_SPECULAR reads.
std::string argument(std::uint8_t arg, int stage, const std::string& specular)
{
    std::string v = fill(stageArgumentOf(arg).glsl, {"", "", "tex" + num(stage), specular});
    if (arg & D3DTA_ALPHAREPLICATE)
        v = v + ".aaaa";
    if (arg & D3DTA_COMPLEMENT)
        v = "(1.0 - " + v + ")";
    return v;
}

// One stage operation over the argument expressions a1, a2 (component swizzle `c`, rgb or a).
std::string operation(std::uint8_t op, const std::string& a1, const std::string& a2,
                      const std::string& c, int stage)
{
    const char* formula = stageOperationOf(op).formula;
    if (!formula)
        return "current." + c;
    return fill(formula, {a1 + "." + c, a2 + "." + c, "tex" + num(stage), ""});
}

} // namespace

std::string fragmentShaderSource(const ffKey& k)
{
    std::string s = glapi::shaderPrologue;
    s += uniformDeclarations();
    s += "in vec4 vDiffuse;\nin vec4 vSpecular;\nout vec4 fragColor;\n";
    for (int i = 0; i < k.stageCount; ++i) {
        const ffStageKey& st = k.stages[i];
        if (!st.texture)
            continue;
        s += "in vec4 vTex" + num(i) + ";\n";
        s += std::string("uniform ") + (st.texture == texture3D ? "sampler3D" : "sampler2D") +
             " sampler" + num(i) + ";\n";
    }
    s += "void main() {\n    vec4 current = vDiffuse;\n";
    // D3DTA_SPECULAR of a vertex without a specular colour (unlit, none given) reads 0xFFFFFFFF,
    // as the argument's documentation says; the specular sum added after the stages stays the
    // vertex's default specular colour, 0.
    const std::string specular = k.hasSpecular || k.lighting ? "vSpecular" : "vec4(1.0)";
    const auto arg = [&](std::uint8_t a, int stage) { return argument(a, stage, specular); };
    for (int i = 0; i < k.stageCount; ++i) {
        const ffStageKey& st = k.stages[i];
        std::string t = "tex" + num(i);
        if (st.texture) {
            std::string c = k.pointSprite ? std::string("vec4(") + glapi::pointCoord + ", 0.0, 1.0)"
                                          : "vTex" + num(i);
            s += "    vec4 c" + num(i) + " = " + c + ";\n";
            if (st.divideBy) {
                std::string last = std::string(1, "xyzw"[st.divideBy - 1]);
                s += "    c" + num(i) + " /= c" + num(i) + "." + last + ";\n";
            }
            s += "    vec4 " + t + " = texture(sampler" + num(i) + ", c" + num(i) +
                 (st.texture == texture3D ? ".xyz" : ".xy") + ");\n";
        } else if (st.textureDiffuse) {
            s += "    vec4 " + t + " = vDiffuse;\n";
        }
        s += "    {\n";
        s += "        vec3 rgb = clamp(" +
             operation(st.colorOp, arg(st.colorArg1, i), arg(st.colorArg2, i), "rgb", i) +
             ", 0.0, 1.0);\n";
        if (st.alphaOp)
            s += "        float a = clamp(" +
                 operation(st.alphaOp, arg(st.alphaArg1, i), arg(st.alphaArg2, i), "a", i) +
                 ", 0.0, 1.0);\n";
        else
            s += "        float a = current.a;\n";
        s += "        current = vec4(rgb, a);\n    }\n";
    }
    if (k.specularEnable)
        s += "    current.rgb = clamp(current.rgb + vSpecular.rgb, 0.0, 1.0);\n";
    s += "    fragColor = current;\n}\n";
    return s;
}

namespace {

// GL's info log of a shader or program (`query` glGetShaderInfoLog or glGetProgramInfoLog).
template <auto& getLength, auto& query>
std::string infoLog(GLuint name)
{
    // The length GL reports includes the terminating zero. At least one byte is kept so that an
    // empty log still gives a terminated string, and returning through c_str drops the terminator.
    GLint length = 0;
    QEV_GL(getLength(name, GL_INFO_LOG_LENGTH, &length));
    std::string text(size_t(std::max(length, 1)), '\0');
    QEV_GL(query(name, GLsizei(text.size()), nullptr, text.data()));
    return text.c_str();
}

// Writes why a program did not build to the debug output: one text, then a line feed.
void reportFailure(const std::string& what, const std::string& log)
{
    const std::string text =
        "Direct3D 9 stand-in: a fixed-function program did not build: " + what +
        (log.empty() ? "" : "\n" + log);
    OutputDebugStringA(text.c_str());
    OutputDebugStringA("\n");
}

// A compiled shader, or none after reporting why it did not compile.
glShader compile(GLenum type, const std::string& source)
{
    glShader shader = glShader::make(type);
    const char* text = source.c_str();
    QEV_GL(glShaderSource(shader.get(), 1, &text, nullptr));
    QEV_GL(glCompileShader(shader.get()));
    GLint ok = 0;
    QEV_GL(glGetShaderiv(shader.get(), GL_COMPILE_STATUS, &ok));
    if (!ok) {
        // The log belongs to the shader object, so it is read before the reset lets go of the
        // shader.
        reportFailure(type == GL_VERTEX_SHADER ? "the vertex shader does not compile"
                                               : "the fragment shader does not compile",
                      infoLog<glGetShaderiv, glGetShaderInfoLog>(shader.get()));
        shader.reset();
    }
    return shader;
}

// The first member of the uniform block that GL places elsewhere than ffUniforms does (or does
// not have), described; empty when every member sits where the struct has it.
std::string misplacedMember(GLuint program)
{
    for (const uniformMember& m : uniformMembers()) {
        const char* name = m.name.c_str();
        GLuint index = GL_INVALID_INDEX;
        QEV_GL(glGetUniformIndices(program, 1, &name, &index));
        if (index == GL_INVALID_INDEX)
            return "GL's uniform block has no member " + m.name;
        GLint offset = -1;
        QEV_GL(glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &offset));
        if (offset != GLint(m.offset))
            return "GL places " + m.name + " at byte " + std::to_string(offset) +
                   ", ffUniforms at " + std::to_string(m.offset);
        GLint stride = -1;
        QEV_GL(glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_ARRAY_STRIDE, &stride));
        if (stride != GLint(m.stride))
            return "GL steps through " + m.name + " by " + std::to_string(stride) +
                   " bytes, ffUniforms by " + std::to_string(m.stride);
    }
    return {};
}

// A linked program whose uniform block GL lays out as ffUniforms is, or none after reporting
// why not.
glProgram link(const glShader& vs, const glShader& fs)
{
    glProgram program = glProgram::make();
    const GLuint n = program.get();
    QEV_GL(glAttachShader(n, vs.get()));
    QEV_GL(glAttachShader(n, fs.get()));
    QEV_GL(glLinkProgram(n));
    GLint ok = 0;
    QEV_GL(glGetProgramiv(n, GL_LINK_STATUS, &ok));
    if (!ok) {
        reportFailure("it does not link", infoLog<glGetProgramiv, glGetProgramInfoLog>(n));
        return {};
    }
    const GLuint block = QEV_GL(glGetUniformBlockIndex(n, "ffState"));
    if (block != GL_INVALID_INDEX) {
        GLint size = 0;
        QEV_GL(glGetActiveUniformBlockiv(n, block, GL_UNIFORM_BLOCK_DATA_SIZE, &size));
        // The struct's bytes are meant to serve as the block as they are, so a different size
        // means the shaders would read wrong values. Members are compared next, since equal sizes
        // can still hide a shifted member.
        if (size != GLint(sizeof(ffUniforms))) {
            reportFailure("GL lays its uniform block out in " + std::to_string(size) +
                              " bytes, ffUniforms in " + std::to_string(sizeof(ffUniforms)),
                          "");
            return {};
        }
        if (const std::string moved = misplacedMember(n); !moved.empty()) {
            reportFailure(moved, "");
            return {};
        }
        // The block reads from binding point 0, where a draw must have its uniform buffer bound.
        QEV_GL(glUniformBlockBinding(n, block, 0));
    }
    return program;
}

} // namespace

const ffProgram& programCache::get(const ffKey& key, glState& gl, const pixelScale& scale)
{
    auto it = programs.find(key);
    if (it != programs.end())
        return it->second;
    ffProgram p;
    std::string vertex = vertexShaderSource(key, scale);
    // The fault seam can refuse a program: its vertex shader then stops at an #error directive.
    if (QEV_FAULT_RESULT(CompileShader))
        vertex += "#error the fault seam refuses this program\n";
    glShader vs = compile(GL_VERTEX_SHADER, vertex);
    glShader fs = compile(GL_FRAGMENT_SHADER, fragmentShaderSource(key));
    if (vs && fs)
        p.name = link(vs, fs);
    if (p.name) {
        // Sampler uniforms point at the units of their stages once.
        const GLuint n = p.name.get();
        gl.useProgram(n);
        for (int i = 0; i < key.stageCount; ++i) {
            GLint loc = QEV_GL(glGetUniformLocation(n, ("sampler" + std::to_string(i)).c_str()));
            if (loc >= 0)
                QEV_GL(glUniform1i(loc, i));
        }
    }
    // The shaders are deleted on return; a linked program keeps what it needs of them.
    return programs.emplace(key, std::move(p)).first->second;
}

void programCache::release(glState& gl)
{
    // The names belong to the device's context, which must still exist and be current here.
    // References that get returned are no longer valid once the map is cleared.
    for (auto& [key, program] : programs)
        gl.release(program.name);
    programs.clear();
}

int programCache::failed() const
{
    int count = 0;
    // An empty name marks a key whose program did not compile, link or match the uniform layout.
    for (const auto& [key, program] : programs)
        count += program.name ? 0 : 1;
    return count;
}

} // namespace qev_d3d9
