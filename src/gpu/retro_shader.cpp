/*
 * Holds the GLSL sources of a console-look program and a plain fallback program, compiles and
 * links either into a Program with its uniform locations looked up once, and sets those uniforms
 * per draw. Each setter skips a location of -1, so the plain program, which declares only a few of
 * the uniforms, accepts the same calls. glUniform writes go to the current program, so use must
 * come before setLook, setMatrices, setDiffuse and setHasNormalMap. bindTexture always leaves unit
 * 0 active.
 */
#include "gpu/retro_shader.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/glcorearb.h>

#include <string>

#include "platform/trace_log.h"

namespace RetroShader {

const char* vertexSource() {
    // Vertex snap: with uSnapGrid.x > 0 and w > 0, clip xy is divided into the -1..1 range, scaled
    // by half the grid, rounded and scaled back; for a 320-wide grid, x 0.503 becomes 80.48,
    // rounds to 80, back to 0.5. vAffine carries uv * w and w, so dividing their interpolated
    // values in the fragment stage yields screen-linear (affine) texture coordinates. Light mode 1
    // lights per vertex, and a near-zero normal keeps full light. Fog runs 0 to 1 over the eye
    // distance between uFogRange.x and .y, so range 10..50 at distance 30 gives 0.5; it stays 0
    // unless y > x.
    return R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aTexCoord;
layout(location = 2) in vec4 aColor;
layout(location = 3) in vec3 aNormal;
uniform mat4 uMvp;
uniform mat4 uModel;
uniform mat4 uView;
uniform mat4 uNormalMatrix;
uniform vec2 uSnapGrid;
uniform float uLightMode;
uniform vec3 uLightDirection;
uniform float uAmbient;
uniform vec2 uFogRange;
out vec2 vTexCoord;
out vec3 vAffine;
out vec4 vColor;
out vec3 vNormal;
out vec3 vPosition;
out float vLight;
out float vFog;
void main() {
    vec4 world = uModel * vec4(aPosition, 1.0);
    vec3 normal = mat3(uNormalMatrix) * aNormal;
    vec4 clip = uMvp * vec4(aPosition, 1.0);
    if (uSnapGrid.x > 0.0 && clip.w > 0.0) {
        vec2 halfGrid = uSnapGrid * 0.5;
        clip.xy = floor(clip.xy / clip.w * halfGrid + 0.5) / halfGrid * clip.w;
    }
    vTexCoord = aTexCoord;
    vAffine = vec3(aTexCoord * clip.w, clip.w);
    vColor = aColor;
    vNormal = normal;
    vPosition = world.xyz;
    vLight = 1.0;
    if (uLightMode > 0.5 && uLightMode < 1.5 && dot(normal, normal) > 0.0001)
        vLight = uAmbient + (1.0 - uAmbient) * max(dot(normalize(normal), uLightDirection), 0.0);
    vFog = 0.0;
    if (uFogRange.y > uFogRange.x) {
        float depth = length((uView * world).xyz);
        vFog = clamp((depth - uFogRange.x) / (uFogRange.y - uFogRange.x), 0.0, 1.0);
    }
    gl_Position = clip;
}
)";
}

const char* fragmentSource() {
    // uAffine blends perspective and affine coordinates. The tint is raised to uTintGamma before
    // it multiplies the texel, and texels below 0.1 alpha are dropped. Light mode 2 relights per
    // pixel, with surfaceNormal building a tangent frame from screen derivatives and falling back
    // to the vertex normal when there is no map or the derivatives vanish. The map's green channel
    // is applied against the bitangent. Fog mixes in after lighting. In 15-bit mode each channel
    // is rounded to 0..255, offset by one of 16 table entries chosen by the window pixel's x and y
    // modulo 4, clamped, cut to 0..31 and scaled by 1/31: 0.5 gives 128, then with offset 0 16,
    // then 0.516.
    return R"(#version 330 core
in vec2 vTexCoord;
in vec3 vAffine;
in vec4 vColor;
in vec3 vNormal;
in vec3 vPosition;
in float vLight;
in float vFog;
uniform sampler2D uAlbedo;
uniform sampler2D uNormalMap;
uniform vec4 uDiffuse;
uniform float uAffine;
uniform float uTintGamma;
uniform float uLightMode;
uniform vec3 uLightDirection;
uniform float uAmbient;
uniform float uHasNormalMap;
uniform vec3 uFogColor;
uniform float uColor15;
out vec4 outColor;
const float ditherTable[16] = float[16](-4.0, 0.0, -3.0, 1.0, 2.0, -2.0, 3.0, -1.0,
                                        -3.0, 1.0, -4.0, 0.0, 3.0, -1.0, 2.0, -2.0);
vec3 surfaceNormal(vec2 uv) {
    vec3 n = normalize(vNormal);
    if (uHasNormalMap < 0.5) return n;
    vec3 dp1 = dFdx(vPosition), dp2 = dFdy(vPosition);
    vec2 duv1 = dFdx(vTexCoord), duv2 = dFdy(vTexCoord);
    vec3 a = cross(dp2, n), b = cross(n, dp1);
    vec3 t = a * duv1.x + b * duv2.x;
    vec3 bt = a * duv1.y + b * duv2.y;
    float s = max(dot(t, t), dot(bt, bt));
    if (s <= 0.0) return n;
    float k = inversesqrt(s);
    vec3 m = texture(uNormalMap, uv).rgb * 2.0 - 1.0;
    return normalize(t * k * m.x - bt * k * m.y + n * m.z);
}
void main() {
    vec2 uv = vTexCoord;
    if (uAffine > 0.0) uv = mix(vTexCoord, vAffine.xy / vAffine.z, uAffine);
    vec4 tint = uDiffuse * vColor;
    tint.rgb = pow(tint.rgb, vec3(uTintGamma));
    vec4 color = texture(uAlbedo, uv) * tint;
    if (color.a < 0.1) discard;
    float light = vLight;
    if (uLightMode > 1.5 && dot(vNormal, vNormal) > 0.0001)
        light = uAmbient + (1.0 - uAmbient) * max(dot(surfaceNormal(uv), uLightDirection), 0.0);
    color.rgb = mix(color.rgb * light, uFogColor, vFog);
    if (uColor15 > 0.5) {
        int i = (int(gl_FragCoord.y) & 3) * 4 + (int(gl_FragCoord.x) & 3);
        color.rgb = floor(clamp(floor(color.rgb * 255.0 + 0.5) + ditherTable[i], 0.0, 255.0) / 8.0) / 31.0;
    }
    outColor = color;
}
)";
}

const char* plainVertexSource() {
    // Reads only position, texture coordinate and colour, with no snap, lighting or fog.
    return R"(#version 330 core
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec2 aTexCoord;
layout(location = 2) in vec4 aColor;
uniform mat4 uMvp;
out vec2 vTexCoord;
out vec4 vColor;
void main() {
    vTexCoord = aTexCoord;
    vColor = aColor;
    gl_Position = uMvp * vec4(aPosition, 1.0);
}
)";
}

const char* plainFragmentSource() {
    // No discard and no gamma: the texel times diffuse times vertex colour.
    return R"(#version 330 core
in vec2 vTexCoord;
in vec4 vColor;
uniform sampler2D uAlbedo;
uniform vec4 uDiffuse;
out vec4 outColor;
void main() { outColor = texture(uAlbedo, vTexCoord) * uDiffuse * vColor; }
)";
}

namespace {

// Returns the shader object, or 0 after logging up to 1023 characters of the driver's log and
// deleting the failed object; any stage other than vertex is named "fragment" in the message.
unsigned compile(GLenum stage, const char* source) {
    const unsigned id = glCreateShader(stage);
    glShaderSource(id, 1, &source, nullptr);
    glCompileShader(id);
    GLint ok = 0;
    glGetShaderiv(id, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(id, sizeof log, nullptr, log);
        TraceLog::warning("SHADER: %s stage failed: %s", stage == GL_VERTEX_SHADER ? "vertex" : "fragment", log);
        glDeleteShader(id);
        return 0;
    }
    return id;
}

}  // namespace

Program build() { return build(vertexSource(), fragmentSource()); }

Program buildPlain() { return build(plainVertexSource(), plainFragmentSource()); }

// The default Program (id 0, every location -1) is what every failure path returns.
Program build(const char* vertexText, const char* fragmentText) {
    Program program;
    const unsigned vertex = compile(GL_VERTEX_SHADER, vertexText);
    const unsigned fragment = compile(GL_FRAGMENT_SHADER, fragmentText);
    // Whichever stage did compile is deleted, so one failed stage leaks no object.
    if (!vertex || !fragment) {
        if (vertex) glDeleteShader(vertex);
        if (fragment) glDeleteShader(fragment);
        return program;
    }
    const unsigned id = glCreateProgram();
    glAttachShader(id, vertex);
    glAttachShader(id, fragment);
    glLinkProgram(id);
    // The stages are still attached, so GL only flags them here and frees them with the program.
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    GLint ok = 0;
    glGetProgramiv(id, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(id, sizeof log, nullptr, log);
        TraceLog::warning("SHADER: program failed to link: %s", log);
        glDeleteProgram(id);
        return program;
    }
    program.id = id;
    // A name the program does not declare, or one the linker dropped as unused, gives -1.
    auto at = [id](const char* name) { return glGetUniformLocation(id, name); };
    program.mvp = at("uMvp");
    program.model = at("uModel");
    program.view = at("uView");
    program.normal = at("uNormalMatrix");
    program.snapGrid = at("uSnapGrid");
    program.affine = at("uAffine");
    program.tintGamma = at("uTintGamma");
    program.lightMode = at("uLightMode");
    program.lightDirection = at("uLightDirection");
    program.ambient = at("uAmbient");
    program.hasNormalMap = at("uHasNormalMap");
    program.fogRange = at("uFogRange");
    program.fogColor = at("uFogColor");
    program.color15 = at("uColor15");
    program.diffuse = at("uDiffuse");
    program.albedo = at("uAlbedo");
    program.normalMap = at("uNormalMap");
    TraceLog::info("SHADER: [ID %u] Shader loaded successfully", id);
    return program;
}

// Resetting to the default leaves id 0 and every location -1, so a second release deletes nothing
// and later setters skip all uniforms.
void release(Program& program) {
    if (program.id) glDeleteProgram(program.id);
    program = Program{};
}

// Sampler units must match bindTexture's: albedo on 0, normal map on 2. Setting them needs the
// program current, hence here.
void use(const Program& program) {
    glUseProgram(program.id);
    if (program.albedo >= 0) glUniform1i(program.albedo, 0);
    if (program.normalMap >= 0) glUniform1i(program.normalMap, 2);
}

// The default Look is neutral: snap 0, affine 0, gamma 1, light mode 0 (vertex light 1, no pixel
// path), fog range 0..0 (off) and 15-bit colour off.
void setLook(const Program& p, const Look& look) {
    if (p.snapGrid >= 0) glUniform2f(p.snapGrid, look.snapGrid[0], look.snapGrid[1]);
    if (p.affine >= 0) glUniform1f(p.affine, look.affine);
    if (p.tintGamma >= 0) glUniform1f(p.tintGamma, look.tintGamma);
    if (p.lightMode >= 0) glUniform1f(p.lightMode, look.lightMode);
    if (p.lightDirection >= 0)
        glUniform3f(p.lightDirection, look.lightDirection.x, look.lightDirection.y, look.lightDirection.z);
    if (p.ambient >= 0) glUniform1f(p.ambient, look.ambient);
    if (p.fogRange >= 0) glUniform2f(p.fogRange, look.fogRange[0], look.fogRange[1]);
    if (p.fogColor >= 0) glUniform3f(p.fogColor, look.fogColor.x, look.fogColor.y, look.fogColor.z);
    if (p.color15 >= 0) glUniform1f(p.color15, look.color15);
}

void setMatrices(const Program& p, const Mat4::Matrix& projection, const Mat4::Matrix& view,
                 const Mat4::Matrix& model) {
    // Projection times view times model is formed on the CPU, so the vertex shader does one
    // multiply per vertex. With GL_FALSE, data() is read by GL as column-major.
    const Mat4::Matrix mvp = Mat4::multiply(projection, Mat4::multiply(view, model));
    if (p.mvp >= 0) glUniformMatrix4fv(p.mvp, 1, GL_FALSE, mvp.data());
    if (p.model >= 0) glUniformMatrix4fv(p.model, 1, GL_FALSE, model.data());
    if (p.view >= 0) glUniformMatrix4fv(p.view, 1, GL_FALSE, view.data());
    // Models are placed without shear, so their own matrix turns normals well enough.
    if (p.normal >= 0) glUniformMatrix4fv(p.normal, 1, GL_FALSE, model.data());
}

// In the console-look shader this is multiplied by the vertex colour and raised to the tint gamma.
void setDiffuse(const Program& p, const std::array<float, 4>& color) {
    if (p.diffuse >= 0) glUniform4f(p.diffuse, color[0], color[1], color[2], color[3]);
}

// Sent as 1 or 0 because the shader declares a float and tests it against 0.5.
void setHasNormalMap(const Program& p, bool has) {
    if (p.hasNormalMap >= 0) glUniform1f(p.hasNormalMap, has ? 1.0f : 0.0f);
}

// Unit 2 selects GL_TEXTURE2; switching back to unit 0 afterwards makes later binds that pick no
// unit land on the albedo sampler.
void bindTexture(int unit, unsigned texture) {
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, texture);
    glActiveTexture(GL_TEXTURE0);
}

}  // namespace RetroShader
