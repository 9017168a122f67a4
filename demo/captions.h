// The caption verses of the cloud scene: thirteen lines in four blocks.
//
// Texts are Windows-1252 bytes, the code page of the font's atlas (codes 32 to 251), so the
// Swedish letters are single bytes (e.g. 0xE5 for a-ring). Every line carries its own leading line
// breaks, which put it on its row below the block's position, and some carry one trailing line
// break. Their exact lengths matter: the font's fade sweeps along the text one byte at a time.
#pragma once

struct captionLine {
    const char* text;
    int block;         // 1 to 4
    bool sizeXBySin;   // sizeX wobbles with sin(u), otherwise with cos(u)
    float spreadShift; // fadeSpread = p - spreadShift
    float offsetShift; // fadeOffset = p - offsetShift
};

constexpr int captionLineCount = 13;
extern const captionLine captionLines[captionLineCount];
