#version 440
// The waveform: four coloured lobes and a core line; the colour function is mirrored in Golf.cpp,
// which the picture tests compare against.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 maat;
    float tijd;
    float niveau;
    float licht;
    float lijn;
    vec4 c0;
    vec4 c1;
    vec4 c2;
    vec4 c3;
};

float lob(float x, float y, float f, float s, float phi, float a) {
    float e = pow(max(0.0, 1.0 - abs(x)), 1.6);
    float h = a * e * (0.55 + 0.45 * sin(f * x + s * tijd + phi));
    float c = 0.25 * a * e * sin(0.7 * f * x - 0.8 * s * tijd + 2.0 * phi);
    float d = abs(y - c);
    float kern = h < 0.0005 ? 0.0 : 1.0 - smoothstep(0.25 * h, h, d);
    float gloed = exp(-d * d / (0.0025 + 0.9 * h * h)) * e;
    return 0.85 * kern + 0.55 * gloed;
}

vec4 golfKleur(vec2 p) {
    vec4 C[4] = vec4[4](c0, c1, c2, c3);
    float x = (p.x / maat.x - 0.5) * 2.0;
    float y = (p.y / maat.y - 0.5) * 2.0 * (maat.y / maat.x) * 1.6;
    float amp = 0.04 + 0.42 * niveau;
    vec3 K = vec3(0.0);
    float S = 0.0;
    for (int i = 0; i < 4; ++i) {
        float fi = float(i);
        float l = lob(x, y + (fi - 1.5) * 0.006, 3.2 + 0.9 * fi, 1.4 + 0.45 * fi, 1.9 * fi,
                      amp * (0.75 + 0.25 * sin(0.9 * tijd + fi)));
        K += C[i].rgb * l;
        S += l;
    }
    float w = pow(max(0.0, 1.0 - abs(x)), 3.0) * exp(-y * y / (0.0008 + 0.08 * amp * amp)) * (0.35 + 0.9 * niveau);
    if (licht < 0.5) {
        vec3 c = vec3(1.0) - exp(-1.25 * (K + vec3(w)));
        float a = clamp(max(c.r, max(c.g, c.b)), 0.0, 1.0);
        return vec4(c, a);
    }
    vec3 tint = S > 0.0001 ? K / S : C[0].rgb;
    vec3 kern = mix(tint, (C[2].rgb + C[3].rgb) * 0.5, 0.7 * clamp(w, 0.0, 1.0));
    float a = clamp(1.0 - exp(-(0.9 * S + 0.5 * w)), 0.0, 1.0);
    return vec4(kern * a, a);
}

void main() {
    if (lijn > 0.001)
        fragColor = golfKleur(qt_TexCoord0 * maat) * lijn * qt_Opacity;
    else
        fragColor = vec4(0.0);
}
