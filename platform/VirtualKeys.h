#pragma once

#include <cstdint>

// The key codes that the input bindings hold: the numbers of the original platform's virtual keys.
// Letters and digits are their upper-case character codes ('A' = 0x41, '0' = 0x30).
namespace VirtualKey {

constexpr int32_t LButton = 0x01;
constexpr int32_t RButton = 0x02;
constexpr int32_t Cancel = 0x03;
constexpr int32_t MButton = 0x04;
constexpr int32_t Back = 0x08;
constexpr int32_t Tab = 0x09;
constexpr int32_t Clear = 0x0C;
constexpr int32_t Return = 0x0D;
constexpr int32_t Shift = 0x10;
constexpr int32_t Control = 0x11;
constexpr int32_t Menu = 0x12;  // Alt
constexpr int32_t Pause = 0x13;
constexpr int32_t Capital = 0x14;
constexpr int32_t Kana = 0x15;  // also Hangeul and Hangul
constexpr int32_t Junja = 0x17;
constexpr int32_t Final = 0x18;
constexpr int32_t Hanja = 0x19;  // also Kanji
constexpr int32_t Escape = 0x1B;
constexpr int32_t Convert = 0x1C;
constexpr int32_t NonConvert = 0x1D;
constexpr int32_t Accept = 0x1E;
constexpr int32_t ModeChange = 0x1F;
constexpr int32_t Space = 0x20;
constexpr int32_t Prior = 0x21;  // Page Up
constexpr int32_t Next = 0x22;   // Page Down
constexpr int32_t End = 0x23;
constexpr int32_t Home = 0x24;
constexpr int32_t Left = 0x25;
constexpr int32_t Up = 0x26;
constexpr int32_t Right = 0x27;
constexpr int32_t Down = 0x28;
constexpr int32_t Select = 0x29;
constexpr int32_t Print = 0x2A;
constexpr int32_t Execute = 0x2B;
constexpr int32_t Snapshot = 0x2C;
constexpr int32_t Insert = 0x2D;
constexpr int32_t Delete = 0x2E;
constexpr int32_t Help = 0x2F;
constexpr int32_t Digit0 = 0x30;
constexpr int32_t LetterA = 0x41;
constexpr int32_t LWin = 0x5B;
constexpr int32_t RWin = 0x5C;
constexpr int32_t Apps = 0x5D;
constexpr int32_t Numpad0 = 0x60;
constexpr int32_t Multiply = 0x6A;
constexpr int32_t Add = 0x6B;
constexpr int32_t Separator = 0x6C;
constexpr int32_t Subtract = 0x6D;
constexpr int32_t Decimal = 0x6E;
constexpr int32_t Divide = 0x6F;
constexpr int32_t F1 = 0x70;  // F1 to F24 follow each other
constexpr int32_t NumLock = 0x90;
constexpr int32_t Scroll = 0x91;
constexpr int32_t LShift = 0xA0;
constexpr int32_t RShift = 0xA1;
constexpr int32_t LControl = 0xA2;
constexpr int32_t RControl = 0xA3;
constexpr int32_t LMenu = 0xA4;
constexpr int32_t RMenu = 0xA5;

}  // namespace VirtualKey
