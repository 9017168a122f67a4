#include "platform/d3d9/fixedfunction.h"

#include "platform/d3d9/d3d9.h"

#include <vector>

namespace qev_d3d9 {

namespace {

const char* uniformBlock = R"(layout(std140) uniform ffState {
    mat4 worldView;
    mat4 projection;
    mat4 normalMatrix;
    mat4 textureMatrix[8];
    vec4 materialDiffuse, materialAmbient, materialSpecular, materialEmissive;
    vec4 globalAmbient;
    vec4 textureFactor;
    vec4 pointParams;
    vec4 pointScale;
    vec4 viewport;
    vec4 lightDiffuse[8];
    vec4 lightSpecular[8];
    vec4 lightAmbient[8];
    vec4 lightPosition[8];
    vec4 lightDirection[8];
    vec4 lightAttenuation[8];
    vec4 lightSpot[8];
};
)";

std::string num(int i) { return std::to_string(i); }

// A vertex's texture set widened to four components the way the fixed-function pipeline does
// before a texture transform: a 1 follows the last given component, zeros fill the rest.
std::string paddedSet(int set, int size)
{
    std::string v = "inTex" + num(set);
    switch (size) {
    case 1: return "vec4(" + v + ".x, 1.0, 0.0, 0.0)";
    case 2: return "vec4(" + v + ".xy, 1.0, 0.0)";
    case 3: return "vec4(" + v + ".xyz, 1.0)";
    case 4: return v;
    default: return "vec4(0.0, 0.0, 1.0, 0.0)";
    }
}

std::string materialColour(std::uint8_t source, const char* fromUniform)
{
    switch (source) {
    case fromDiffuse: return "inDiffuse";
    case fromSpecular: return "inSpecular";
    default: return fromUniform;
    }
}

} // namespace

std::string vertexShaderSource(const ffKey& k, const pixelScale& scale)
{
    std::string s = "#version 330 core\n";
    s += uniformBlock;
    s += scale.glslConstants();
    s += "layout(location = 0) in vec4 inPosition;\n";
    if (k.hasNormal)
        s += "layout(location = 1) in vec3 inNormal;\n";
    if (k.hasDiffuse)
        s += "layout(location = 2) in vec4 inDiffuse;\n";
    if (k.hasSpecular)
        s += "layout(location = 3) in vec4 inSpecular;\n";
    if (k.hasPsize)
        s += "layout(location = 4) in float inPsize;\n";
    for (int i = 0; i < caps::TextureCoordinateSets; ++i) {
        if (k.texcoordSizes[i])
            s += "layout(location = " + num(5 + i) + ") in vec4 inTex" + num(i) + ";\n";
    }
    s += "out vec4 vDiffuse;\nout vec4 vSpecular;\n";
    for (int i = 0; i < k.stageCount; ++i) {
        if (k.stages[i].texture)
            s += "out vec4 vTex" + num(i) + ";\n";
    }
    s += "void main() {\n";
    s += k.hasDiffuse ? "    vec4 diffuse = inDiffuse;\n" : "    vec4 diffuse = vec4(1.0);\n";
    s += k.hasSpecular ? "    vec4 specular = inSpecular;\n" : "    vec4 specular = vec4(0.0);\n";

    if (k.pretransformed) {
        // Screen pixels with centres on integer coordinates: GL's centres sit half a pixel
        // further (see pixelscale.h). Rows are stored top first, so screen y is GL window y as it
        // is. 1 / rhw is w, for perspective-correct interpolation.
        s += "    float w = inPosition.w != 0.0 ? 1.0 / inPosition.w : 1.0;\n"
             "    vec2 ndc = (inPosition.xy + pixelShift - viewport.xy) / viewport.zw * 2.0 - 1.0;\n"
             "    gl_Position = vec4(ndc * w, (inPosition.z * 2.0 - 1.0) * w, w);\n"
             "    vec4 posView = vec4(inPosition.xyz, 1.0);\n"
             "    vec3 normalView = vec3(0.0);\n";
    } else {
        // Clip space as the API has it (depth 0..w, y up, centres on integer pixels) turned into
        // GL's in this one place: y is mirrored because rows are stored top first, depth goes
        // to -w..w, and x, y move by pixelShift (see pixelscale.h).
        s += "    vec4 posView = worldView * vec4(inPosition.xyz, 1.0);\n"
             "    vec4 clip = projection * posView;\n"
             "    vec2 shift = clip.w * 2.0 * pixelShift / viewport.zw;\n"
             "    gl_Position = vec4(clip.x + shift.x, -clip.y + shift.y,\n"
             "                       2.0 * clip.z - clip.w, clip.w);\n";
        s += k.hasNormal ? "    vec3 normalView = mat3(normalMatrix) * inNormal;\n"
                         : "    vec3 normalView = vec3(0.0);\n";
        if (k.normalize)
            s += "    if (dot(normalView, normalView) > 0.0) normalView = normalize(normalView);\n";
    }

    if (k.lighting) {
        s += "    vec4 mDiffuse = " + materialColour(k.diffuseSource, "materialDiffuse") + ";\n";
        s += "    vec4 mAmbient = " + materialColour(k.ambientSource, "materialAmbient") + ";\n";
        s += "    vec4 mEmissive = " + materialColour(k.emissiveSource, "materialEmissive") + ";\n";
        s += "    vec4 mSpecular = " + materialColour(k.specularSource, "materialSpecular") + ";\n";
        s += "    vec3 ambientSum = vec3(0.0), diffuseSum = vec3(0.0), specularSum = vec3(0.0);\n";
        s += "    for (int i = 0; i < " + num(k.lightCount) + "; ++i) {\n"
             "        vec3 L;\n"
             "        float attenuation = 1.0;\n"
             "        if (int(lightPosition[i].w) == 3) {\n" // directional
             "            L = -lightDirection[i].xyz;\n"
             "        } else {\n"
             "            vec3 toLight = lightPosition[i].xyz - posView.xyz;\n"
             "            float d = length(toLight);\n"
             "            if (d > lightDirection[i].w) continue;\n"
             "            L = d > 0.0 ? toLight / d : vec3(0.0);\n"
             "            attenuation = 1.0 / (lightAttenuation[i].x + lightAttenuation[i].y * d +\n"
             "                                 lightAttenuation[i].z * d * d);\n"
             "            if (int(lightPosition[i].w) == 2) {\n" // spot
             "                float rho = dot(-L, lightDirection[i].xyz);\n"
             "                if (rho <= lightSpot[i].y) attenuation = 0.0;\n"
             "                else if (rho < lightSpot[i].x)\n"
             "                    attenuation *= pow((rho - lightSpot[i].y) /\n"
             "                                       (lightSpot[i].x - lightSpot[i].y),\n"
             "                                       lightAttenuation[i].w);\n"
             "            }\n"
             "        }\n"
             "        ambientSum += lightAmbient[i].rgb * attenuation;\n"
             "        float nDotL = max(dot(normalView, L), 0.0);\n"
             "        diffuseSum += lightDiffuse[i].rgb * nDotL * attenuation;\n";
        if (k.specularEnable) {
            s += k.localViewer
                     ? "        vec3 H = normalize(L - normalize(posView.xyz));\n"
                     : "        vec3 H = normalize(L + vec3(0.0, 0.0, -1.0));\n";
            s += "        if (nDotL > 0.0)\n"
                 "            specularSum += lightSpecular[i].rgb * attenuation *\n"
                 "                           pow(max(dot(normalView, H), 0.0), pointScale.w);\n";
        }
        s += "    }\n";
        s += "    diffuse = clamp(vec4(mEmissive.rgb + mAmbient.rgb * (globalAmbient.rgb + ambientSum)\n"
             "                         + mDiffuse.rgb * diffuseSum, mDiffuse.a), 0.0, 1.0);\n";
        s += k.specularEnable ? "    specular = clamp(vec4(mSpecular.rgb * specularSum, mSpecular.a), 0.0, 1.0);\n"
                              : "    specular = vec4(0.0);\n";
    }
    s += "    vDiffuse = diffuse;\n    vSpecular = specular;\n";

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
        if (st.transformCount)
            tc = "textureMatrix[" + num(i) + "] * " + tc;
        s += "    vTex" + num(i) + " = " + tc + ";\n";
    }

    if (k.points) {
        s += k.hasPsize ? "    float size = inPsize;\n" : "    float size = pointParams.x;\n";
        if (k.pointScale) {
            s += "    float De = length(posView.xyz);\n"
                 "    size = pointParams.w * size *\n"
                 "           sqrt(1.0 / (pointScale.x + pointScale.y * De + pointScale.z * De * De));\n";
        }
        s += "    gl_PointSize = clamp(size, pointParams.y, pointParams.z) * pixelScale;\n";
    }
    s += "}\n";
    return s;
}

namespace {

std::string argument(std::uint8_t arg, int stage)
{
    std::string v;
    switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE: v = "vDiffuse"; break;
    case D3DTA_CURRENT: v = "current"; break;
    case D3DTA_TEXTURE: v = "tex" + num(stage); break;
    case D3DTA_TFACTOR: v = "textureFactor"; break;
    case D3DTA_SPECULAR: v = "vSpecular"; break;
    default: v = "current"; break;
    }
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
    std::string x1 = a1 + "." + c, x2 = a2 + "." + c;
    switch (op) {
    case D3DTOP_SELECTARG1: return x1;                              // a1
    case D3DTOP_SELECTARG2: return x2;                              // a2
    case D3DTOP_MODULATE: return x1 + " * " + x2;                   // a1 a2
    case D3DTOP_MODULATE2X: return "2.0 * " + x1 + " * " + x2;      // 2 a1 a2
    case D3DTOP_MODULATE4X: return "4.0 * " + x1 + " * " + x2;      // 4 a1 a2
    case D3DTOP_ADD: return x1 + " + " + x2;                        // a1 + a2
    case D3DTOP_ADDSIGNED: return x1 + " + " + x2 + " - 0.5";       // a1 + a2 − ½
    case D3DTOP_SUBTRACT: return x1 + " - " + x2;                   // a1 − a2
    case D3DTOP_BLENDDIFFUSEALPHA:                                  // lerp by diffuse alpha
        return "mix(" + x2 + ", " + x1 + ", vDiffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA:                                  // lerp by texture alpha
        return "mix(" + x2 + ", " + x1 + ", tex" + num(stage) + ".a)";
    case D3DTOP_BLENDFACTORALPHA:                                   // a1 f + a2 (1 − f)
        return "mix(" + x2 + ", " + x1 + ", textureFactor.a)";
    case D3DTOP_BLENDCURRENTALPHA:                                  // lerp by current alpha
        return "mix(" + x2 + ", " + x1 + ", current.a)";
    default: return "current." + c;
    }
}

} // namespace

std::string fragmentShaderSource(const ffKey& k)
{
    std::string s = "#version 330 core\n";
    s += uniformBlock;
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
    for (int i = 0; i < k.stageCount; ++i) {
        const ffStageKey& st = k.stages[i];
        std::string t = "tex" + num(i);
        if (st.texture) {
            std::string c = k.pointSprite ? "vec4(gl_PointCoord, 0.0, 1.0)" : "vTex" + num(i);
            s += "    vec4 c" + num(i) + " = " + c + ";\n";
            if (st.projected && st.transformCount >= 2 && !k.pointSprite) {
                std::string last = std::string(1, "xyzw"[st.transformCount - 1]);
                s += "    c" + num(i) + " /= c" + num(i) + "." + last + ";\n";
            }
            s += "    vec4 " + t + " = texture(sampler" + num(i) + ", c" + num(i) +
                 (st.texture == texture3D ? ".xyz" : ".xy") + ");\n";
        } else if (st.textureWhite) {
            s += "    vec4 " + t + " = vec4(1.0);\n";
        }
        s += "    {\n";
        s += "        vec3 rgb = clamp(" +
             operation(st.colorOp, argument(st.colorArg1, i), argument(st.colorArg2, i), "rgb", i) +
             ", 0.0, 1.0);\n";
        if (st.alphaOp)
            s += "        float a = clamp(" +
                 operation(st.alphaOp, argument(st.alphaArg1, i), argument(st.alphaArg2, i), "a",
                           i) +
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

glShader compile(GLenum type, const std::string& source)
{
    glShader shader = glShader::make(type);
    const char* text = source.c_str();
    QEV_GL(glShaderSource(shader.get(), 1, &text, nullptr));
    QEV_GL(glCompileShader(shader.get()));
    GLint ok = 0;
    QEV_GL(glGetShaderiv(shader.get(), GL_COMPILE_STATUS, &ok));
    if (!ok)
        shader.reset();
    return shader;
}

} // namespace

const ffProgram& programCache::get(const ffKey& key, glState& gl, const pixelScale& scale)
{
    auto it = programs.find(key);
    if (it != programs.end())
        return it->second;
    ffProgram p;
    glShader vs = compile(GL_VERTEX_SHADER, vertexShaderSource(key, scale));
    glShader fs = compile(GL_FRAGMENT_SHADER, fragmentShaderSource(key));
    if (vs && fs) {
        glProgram prog = glProgram::make();
        const GLuint n = prog.get();
        QEV_GL(glAttachShader(n, vs.get()));
        QEV_GL(glAttachShader(n, fs.get()));
        QEV_GL(glLinkProgram(n));
        GLint ok = 0;
        QEV_GL(glGetProgramiv(n, GL_LINK_STATUS, &ok));
        if (ok) {
            GLuint block = QEV_GL(glGetUniformBlockIndex(n, "ffState"));
            if (block != GL_INVALID_INDEX)
                QEV_GL(glUniformBlockBinding(n, block, 0));
            // Sampler uniforms point at the units of their stages once.
            gl.useProgram(n);
            for (int i = 0; i < key.stageCount; ++i) {
                GLint loc = QEV_GL(glGetUniformLocation(n, ("sampler" + std::to_string(i)).c_str()));
                if (loc >= 0)
                    QEV_GL(glUniform1i(loc, i));
            }
            p.name = std::move(prog);
        }
    }
    // The shaders are deleted on return; a linked program keeps what it needs of them.
    return programs.emplace(key, std::move(p)).first->second;
}

void programCache::release() { programs.clear(); }

} // namespace qev_d3d9
