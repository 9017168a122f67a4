// matrix, vec3 and colorf: the program's geometry and colour values.
//
// matrix is 16 floats, row-major, row vectors: a point is the row (x, y, z, 1) times the matrix,
// so the translation sits in row 3 and element (r, c) is m[4r + c]: the D3DMATRIX layout, handed
// to SetTransform as it is. colorf is (a, r, g, b), alpha first.
#pragma once

#include <cstdint>

class vec3 {
public:
    float x = 0, y = 0, z = 0;

    vec3() = default;
    vec3(float x, float y, float z) : x(x), y(y), z(z) {}

    // out := this at unit length, or (0, 0, 0) when this is exactly zero; returns out.
    vec3& normalised(vec3& out) const;
    // this := normalised this; out := this; returns out.
    vec3& normalise(vec3& out);

    vec3 operator-(const vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
    vec3 operator+(const vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
    vec3 operator*(float f) const { return {x * f, y * f, z * f}; }
    float dot(const vec3& o) const { return x * o.x + y * o.y + z * o.z; }
    vec3 cross(const vec3& o) const
    {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
};

class matrix {
public:
    float m[16];

    matrix() { identity(); }

    float& at(int r, int c) { return m[4 * r + c]; }
    float at(int r, int c) const { return m[4 * r + c]; }

    void identity();
    // Scales the first three elements of rows 0, 1 and 2 by sx, sy and sz.
    void scale(float sx, float sy, float sz);
    // out := this * other; out may be this or other. Returns out.
    matrix& multiply(matrix& out, const matrix& other) const;
    // The left-handed projection with near 0.1, far 1000 and one scale 1/tan(fov/2) for x and y.
    void perspective(float fov);
    // this := Rz(z) * Ry(y) * Rx(x).
    void rotation(float x, float y, float z);
    // View matrix of a camera at eye looking toward at; leaves this unchanged when no up vector
    // can be found.
    void lookAt(const vec3& at, const vec3& eye, const vec3& up);
    void lookAtYUp(const vec3& at, const vec3& eye);
};

class colorf {
public:
    float a = 0, r = 0, g = 0, b = 0;

    colorf() = default;
    colorf(float a, float r, float g, float b) : a(a), r(r), g(g), b(b) {}

    // ARGB; each channel is the low 8 bits of trunc(c * 255), so values outside 0..1 wrap.
    std::uint32_t pack() const;
    // out := (r, g, b, a), the order of D3DCOLORVALUE.
    void toColorValue(float out[4]) const;
};
