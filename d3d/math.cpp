/*
 * Provides the vector, matrix and colour arithmetic behind the Direct3D transforms. Points are
 * rows on the left of a matrix, so in a product the left factor acts first. Results go into
 * objects the caller supplies, and normalised and multiply finish computing before they write, so
 * an output may also be an input.
 */
#include "d3d/math.h"

#include <bit>
#include <cmath>
#include <cstring>

vec3& vec3::normalised(vec3& out) const
{
    const float q = x * x + y * y + z * z;
    // Also true for components so tiny that their squares underflow to 0; without this case the
    // division would give infinities.
    if (q == 0.0f) {
        out = vec3();
        return out;
    }
    const float f = 1.0f / std::sqrt(q);
    out = vec3(x * f, y * f, z * f);
    return out;
}

vec3& vec3::normalise(vec3& out)
{
    vec3 n;
    *this = normalised(n);
    out = *this;
    return out;
}

void matrix::identity()
{
    std::memset(m, 0, sizeof m);
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

void matrix::scale(float sx, float sy, float sz)
{
    const float s[3] = {sx, sy, sz};
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            at(r, c) *= s[r];
}

matrix& matrix::multiply(matrix& out, const matrix& other) const
{
    float t[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int k = 0; k < 4; ++k)
                sum += at(i, k) * other.at(k, j);
            t[4 * i + j] = sum;
        }
    std::memcpy(out.m, t, sizeof t);
    return out;
}

void matrix::perspective(float fov)
{
    const float s = 1.0f / std::tan(fov / 2.0f);
    std::memset(m, 0, sizeof m);
    at(0, 0) = s;
    at(1, 1) = s;
    at(2, 2) = std::bit_cast<float>(0x3F800347u); // far / (far - near) = 1.0001
    at(2, 3) = 1.0f;
    at(3, 2) = std::bit_cast<float>(0xBDCCD20Bu); // -near * far / (far - near) = -0.10001
}

// Angles are in radians. A point turns about z first, then y, then x: with z a quarter turn and
// the others 0, (1, 0, 0) becomes (0, 1, 0).
void matrix::rotation(float x, float y, float z)
{
    const float cx = std::cos(x), sx = std::sin(x);
    const float cy = std::cos(y), sy = std::sin(y);
    const float cz = std::cos(z), sz = std::sin(z);
    matrix rx, ry, rz;
    rx.at(1, 1) = cx;
    rx.at(1, 2) = sx;
    rx.at(2, 1) = -sx;
    rx.at(2, 2) = cx;
    ry.at(0, 0) = cy;
    ry.at(0, 2) = -sy;
    ry.at(2, 0) = sy;
    ry.at(2, 2) = cy;
    rz.at(0, 0) = cz;
    rz.at(0, 1) = sz;
    rz.at(1, 0) = -sz;
    rz.at(1, 1) = cz;
    matrix t;
    ry.multiply(t, rx);
    rz.multiply(*this, t);
}

void matrix::lookAt(const vec3& at, const vec3& eye, const vec3& up)
{
    constexpr float minLength = 1e-6f;
    vec3 view;
    (at - eye).normalised(view);

    auto length = [](const vec3& v) { return std::sqrt(v.dot(v)); };
    // Removes the part of up that lies along the view. Looking straight down with up (0, 1, 0)
    // leaves nothing here or for the y axis, so the z axis serves and right becomes (1, 0, 0).
    vec3 u = up - view * up.dot(view);
    if (length(u) < minLength) {
        u = vec3(0, 1, 0) - view * view.y;
        if (length(u) < minLength) {
            u = vec3(0, 0, 1) - view * view.z;
            if (length(u) < minLength)
                return;
        }
    }
    vec3 unit;
    u.normalised(unit);
    const vec3 right = unit.cross(view);

    // The axes form the columns, and the last row moves eye to the origin.
    const float rows[4][4] = {
        {right.x, unit.x, view.x, 0.0f},
        {right.y, unit.y, view.y, 0.0f},
        {right.z, unit.z, view.z, 0.0f},
        {-right.dot(eye), -unit.dot(eye), -view.dot(eye), 1.0f},
    };
    std::memcpy(m, rows, sizeof m);
}

void matrix::lookAtYUp(const vec3& at, const vec3& eye)
{
    lookAt(at, eye, vec3(0, 1, 0));
}

std::uint32_t colorf::pack() const
{
    // Truncates, then keeps the low byte: 0.5 gives 127, and 1.5 gives 382, which wraps to 126.
    // The signed 64-bit step lets negative values wrap too.
    auto byte = [](float c) {
        return static_cast<std::uint32_t>(static_cast<std::int64_t>(c * 255.0f)) & 0xFFu;
    };
    return byte(a) << 24 | byte(r) << 16 | byte(g) << 8 | byte(b);
}

void colorf::toColorValue(float out[4]) const
{
    out[0] = r;
    out[1] = g;
    out[2] = b;
    out[3] = a;
}
