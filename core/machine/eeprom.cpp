// The serial protocol: a start bit, two opcode bits and six address bits,
// then 16 data bits for WRITE and WRAL; READ shifts a dummy 0 and the word
// out, most significant bit first. There is no timing: programming completes
// at once and answers busy on the next data-out read only.
#include "machine/eeprom.h"

#include "cd/cdrom.h"
#include "common/byteorder.h"
#include "libretro/libretro_core.h"
#include "cartridges/memtrack.h"

#include <string.h>

// 64 words of 16 bits; an erased word reads $FFFF.
uint16_t eeprom_ram[64];
uint8_t eeprom_initialized = 0;
// Called after every change to eeprom_ram through the serial protocol.
void (*eeprom_dirty_cb)(void) = nullptr;

// Power-on values match SerialIdle(0): state 1 is EE_IDLE, with 6 address bits and 16 data bits to
// go.
uint16_t jerry_ee_state = 1, jerry_ee_op = 0, jerry_ee_rstate = 0;
uint16_t jerry_ee_address_data = 0, jerry_ee_address_cnt = 6;
uint16_t jerry_ee_data = 0, jerry_ee_data_cnt = 16;
uint16_t jerry_writes_enabled = 0, jerry_ee_direct_jump = 0;

namespace {

// States 4 to 7 have no names: they stand for opcode 0 to 3 and are handled as 4 + op.
enum
{
    EE_IDLE = 1,
    EE_START = 2,
    EE_OPCODE = 3,
    EE_EXTENDED = 8,
    EE_ADDRESS = 9,
    EE_EWDS = 10,
    EE_WRAL_READY = 11,
    EE_ERAL = 12,
    EE_EWEN = 13,
    EE_WRAL = 14,
    EE_DATA = 15,
    EE_BUSY = 16,
    EE_WRITE_SETUP = 17,
    EE_WRITE = 18,
    EE_READ = 19,
    EE_ERASE = 20,
};

void Changed(void)
{
    if (eeprom_dirty_cb)
        eeprom_dirty_cb();
}

// The argument sets write enable: chip select passes 1 and EepromReset passes 0.
void SerialIdle(uint16_t writesEnabled)
{
    jerry_ee_state = EE_IDLE;
    jerry_ee_op = 0;
    jerry_ee_rstate = 0;
    jerry_ee_address_data = 0;
    jerry_ee_address_cnt = 6;
    jerry_ee_data = 0;
    jerry_ee_data_cnt = 16;
    jerry_writes_enabled = writesEnabled;
}

void Run(uint16_t state);

// A field is complete: run its follow-up now, or wait for the next access.
void FieldDone(void)
{
    // Write, erase and extended opcodes set the jump, so they act on the sixth address bit; READ
    // only enters EE_READ and waits for clocks.
    if (jerry_ee_direct_jump)
        Run(jerry_ee_rstate);
    else
        jerry_ee_state = jerry_ee_rstate;
}

void StartAddress(uint16_t rstate)
{
    jerry_ee_rstate = rstate;
    jerry_ee_state = EE_ADDRESS;
    jerry_ee_address_cnt = 6;
    jerry_ee_address_data = 0;
}

void StartData(uint16_t rstate)
{
    jerry_ee_data = 0;
    jerry_ee_rstate = rstate;
    jerry_ee_state = EE_DATA;
    jerry_ee_data_cnt = 16;
    jerry_ee_direct_jump = 1;
}

// The opcode bits: 10 READ, 01 WRITE, 11 ERASE, 00 extended.
void Decode(uint16_t op)
{
    jerry_ee_direct_jump = 0;
    switch (op & 3) {
    case 2:
        StartAddress(EE_READ);
        // The data count is preloaded to 16, so the first DataOut gives the dummy 0.
        jerry_ee_data_cnt = 16;
        jerry_ee_data = 0;
        break;
    case 1: StartAddress(EE_WRITE_SETUP); jerry_ee_direct_jump = 1; break;
    case 3: StartAddress(EE_ERASE); jerry_ee_direct_jump = 1; break;
    default: StartAddress(EE_EXTENDED); jerry_ee_direct_jump = 1; break;
    }
}

void Run(uint16_t state)
{
    // The address is masked to 6 bits, so it always indexes inside eeprom_ram.
    const uint16_t address = jerry_ee_address_data & 63;
    switch (state) {
    case 4:
    case 5:
    case 6:
    // Only reached through a restored state; it decodes opcode state - 4.
    case 7: Decode((uint16_t)(state - 4)); break;
    case EE_EXTENDED:
        // The two top address bits pick the command: 11 EWEN, 00 EWDS, 10 ERAL, 01 WRAL. Example:
        // address $30 gives 3, which is EWEN.
        switch ((address >> 4) & 3) {
        case 3: Run(EE_EWEN); break;
        case 0: Run(EE_EWDS); break;
        case 2: Run(EE_ERAL); break;
        default: Run(EE_WRAL_READY); break;
        }
        break;
    case EE_EWEN:
        jerry_writes_enabled = 1;
        jerry_ee_state = EE_IDLE;
        break;
    case EE_EWDS:
        jerry_writes_enabled = 0;
        jerry_ee_state = EE_IDLE;
        break;
    case EE_ERAL:
        // With writes disabled the content is left alone, but the chip still answers busy once.
        if (jerry_writes_enabled) {
            for (uint16_t &w : eeprom_ram)
                w = 0xFFFF;
            Changed();
        }
        jerry_ee_state = EE_BUSY;
        break;
    case EE_WRAL_READY: StartData(EE_WRAL); break;
    case EE_WRAL:
        if (jerry_writes_enabled) {
            for (uint16_t &w : eeprom_ram)
                w = jerry_ee_data;
            Changed();
        }
        jerry_ee_state = EE_BUSY;
        break;
    case EE_WRITE_SETUP: StartData(EE_WRITE); break;
    case EE_WRITE:
        if (jerry_writes_enabled) {
            eeprom_ram[address] = jerry_ee_data;
            Changed();
        }
        jerry_ee_state = EE_BUSY;
        break;
    case EE_ERASE:
        if (jerry_writes_enabled) {
            eeprom_ram[address] = 0xFFFF;
            Changed();
        }
        jerry_ee_state = EE_BUSY;
        break;
    default: jerry_ee_state = state; break;
    }
}

// Clocking sequence for READ: count 16 is the dummy bit, counts 15 down to 0 give bits 15 to 0,
// and the clock after bit 0 returns the chip to idle.
void ReadClock(void)
{
    if (jerry_ee_data_cnt == 0)
        jerry_ee_state = EE_IDLE;
    else
        jerry_ee_data_cnt--;
}

void DataIn(uint8_t bit)
{
    switch (jerry_ee_state) {
    case EE_START:
        // The opcode arrives high bit first.
        jerry_ee_op = (uint16_t)(bit << 1);
        jerry_ee_state = EE_OPCODE;
        break;
    case EE_OPCODE:
        jerry_ee_op |= bit;
        Decode(jerry_ee_op);
        break;
    case EE_ADDRESS:
        // Address bits shift in most significant first and stay within 6 bits.
        jerry_ee_address_data = (uint16_t)(((jerry_ee_address_data << 1) | bit) & 63);
        if (jerry_ee_address_cnt > 0)
            jerry_ee_address_cnt--;
        if (jerry_ee_address_cnt == 0)
            FieldDone();
        break;
    case EE_DATA:
        // At the sixteenth data bit the pending WRITE or WRAL runs at once.
        jerry_ee_data = (uint16_t)((jerry_ee_data << 1) | bit);
        if (jerry_ee_data_cnt > 0)
            jerry_ee_data_cnt--;
        if (jerry_ee_data_cnt == 0)
            Run(jerry_ee_rstate);
        break;
    // During READ, a data-in write also clocks the next bit out.
    case EE_READ: ReadClock(); break;
    case 4: case 5: case 6: case 7:
    case EE_EXTENDED: case EE_EWDS: case EE_WRAL_READY: case EE_ERAL: case EE_EWEN:
    case EE_WRAL: case EE_WRITE_SETUP: case EE_WRITE: case EE_ERASE:
        // Only a restored state stops here: the pending step runs now.
        Run(jerry_ee_state);
        break;
    default:  // idle, busy, or anything unknown: this is the start bit
        jerry_ee_state = EE_START;
        break;
    }
}

uint8_t DataOut(void)
{
    if (jerry_ee_state == EE_READ) {
        if (jerry_ee_data_cnt >= 16)
            return 0;  // the dummy bit
        // Picks the bit at position jerry_ee_data_cnt of the addressed word, so bits come out from
        // 15 down to 0.
        return (uint8_t)((eeprom_ram[jerry_ee_address_data & 63] >> jerry_ee_data_cnt) & 1);
    }
    if (jerry_ee_state == EE_BUSY) {
        // Busy is reported only once: this read returns 0 and the following one returns 1 (ready).
        jerry_ee_state = EE_IDLE;
        return 0;
    }
    return 1;
}

// A chip-select access drops any command in progress and enables writes.
inline void ChipSelect(void) { SerialIdle(1); }

// The data-out line without its read effect: a busy chip stays busy.
uint8_t PeekDataOut(void) { return jerry_ee_state == EE_BUSY ? 0 : DataOut(); }

}  // namespace

void EepromInit(void)
{
    // Only the first call erases to $FFFF; later calls keep the content until EepromDone clears
    // the mark.
    if (eeprom_initialized)
        return;
    for (auto &w : eeprom_ram)
        w = 0xFFFF;
    eeprom_initialized = 1;
}

void EepromDone(void) { eeprom_initialized = 0; }

void EepromReset(void)
{
    // After reset, writes stay disabled until an EWEN command or a chip-select access.
    SerialIdle(0);
    jerry_ee_direct_jump = 0;
}

uint8_t EepromReadByte(uint32_t address)
{
    switch (address & 0xFFFFFF) {
    // Byte map: $F14001 is data out, $F14801 is the clock (it also advances a READ), and $F15001
    // is chip select.
    case 0xF14001: return DataOut();
    case 0xF14801:
        if (jerry_ee_state == EE_READ)
            ReadClock();
        return 0;
    case 0xF15001: ChipSelect(); return 0;
    default: return 0;
    }
}

uint8_t EepromPeekByte(uint32_t address) { return (address & 0xFFFFFF) == 0xF14001 ? PeekDataOut() : 0; }

uint16_t EepromPeekWord(uint32_t address)
{
    switch (address & 0xFFFFFF) {
    case 0xF14000: return PeekDataOut();
    // At the odd address the bit is moved into the high byte of the word.
    case 0xF14001: return (uint16_t)(PeekDataOut() << 8);
    default: return 0;
    }
}

uint16_t EepromReadWord(uint32_t address)
{
    switch (address & 0xFFFFFF) {
    case 0xF14000: return DataOut();
    case 0xF14001: return (uint16_t)(DataOut() << 8);
    case 0xF14800:
    case 0xF14801:
        if (jerry_ee_state == EE_READ)
            ReadClock();
        return 0;
    case 0xF15000:
    case 0xF15001: ChipSelect(); return 0;
    default: return 0;
    }
}

void EepromWriteByte(uint32_t address, uint8_t data)
{
    switch (address & 0xFFFFFF) {
    case 0xF14801: DataIn(data & 1); break;
    case 0xF15001: ChipSelect(); break;
    default: break;
    }
}

void EepromWriteWord(uint32_t address, uint16_t data)
{
    // Split big-endian, so only bit 0 of the word reaches the odd register. Example: $0001 written
    // to $F14800 shifts in a 1; any word written to $F15000 selects the chip.
    EepromWriteByte(address, (uint8_t)(data >> 8));
    EepromWriteByte(address + 1, (uint8_t)data);
}

uint32_t EepromStateSave(uint8_t *buffer)
{
    // Nine LE16 fields at bytes 0 to 17, then the 64 words from byte 18, 146 bytes in all.
    const uint16_t fields[9] = {jerry_ee_state,       jerry_ee_op,   jerry_ee_rstate,
                                jerry_ee_address_data, jerry_ee_address_cnt, jerry_ee_data,
                                jerry_ee_data_cnt,    jerry_writes_enabled, jerry_ee_direct_jump};
    for (int i = 0; i < 9; i++)
        PutLE16(buffer + 2 * i, fields[i]);
    for (int i = 0; i < 64; i++)
        PutLE16(buffer + 18 + 2 * i, eeprom_ram[i]);
    return EEPROM_STATE_SIZE;
}

uint32_t EepromStateLoad(const uint8_t *buffer)
{
    jerry_ee_state = GetLE16(buffer + 0);
    // The opcode, address and counters are cut back to their ranges, so later reads and shifts
    // stay inside eeprom_ram and a 16-bit word.
    jerry_ee_op = GetLE16(buffer + 2) & 3;
    jerry_ee_rstate = GetLE16(buffer + 4);
    // Counters and the address index the word array and its bits.
    jerry_ee_address_data = GetLE16(buffer + 6) & 63;
    const uint16_t addressCnt = GetLE16(buffer + 8), dataCnt = GetLE16(buffer + 12);
    jerry_ee_address_cnt = addressCnt > 6 ? 6 : addressCnt;
    jerry_ee_data = GetLE16(buffer + 10);
    jerry_ee_data_cnt = dataCnt > 16 ? 16 : dataCnt;
    // Both flags are stored as 0 or 1.
    jerry_writes_enabled = GetLE16(buffer + 14) != 0;
    jerry_ee_direct_jump = GetLE16(buffer + 16) != 0;
    for (int i = 0; i < 64; i++)
        eeprom_ram[i] = GetLE16(buffer + 18 + 2 * i);
    return EEPROM_STATE_SIZE;
}

void eeprom_pack_save_buf(void)
{
    // Big-endian words: bytes 0 to 127 hold this EEPROM and bytes 128 to 255 hold
    // cdrom_eeprom_ram.
    for (uint32_t i = 0; i < 64; i++) {
        SetBE16(eeprom_save_buf + 2 * i, eeprom_ram[i]);
        SetBE16(eeprom_save_buf + 128 + 2 * i, cdrom_eeprom_ram[i]);
    }
    if (jaguar_cd_mode) {
        // In CD mode the memory-track image follows at byte 256 and its dirty flag is cleared.
        memcpy(eeprom_save_buf + 256, mtMem, MT_FLASH_SIZE);
        mt_save_buf_dirty = 0;
    }
}
