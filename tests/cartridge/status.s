; SPDX-License-Identifier: GPL-3.0-or-later
; Test cartridge: an MMC3 board with 8 KiB of work RAM, as the game's own. At
; reset it fills the console RAM from $0200 and the whole work RAM with a known
; pattern (each byte = low byte of its address EOR its page), then writes fixed
; values at the 34 status addresses, and loops. It writes them only once, so a
; state that holds other values can only have come from the state itself.

.segment "HEADER"
    .byte "NES", $1A
    .byte 2                 ; 2 x 16 KiB PRG
    .byte 1                 ; 1 x 8 KiB CHR
    .byte $40               ; mapper 4 (low nibble), horizontal mirroring, no battery
    .byte $00               ; mapper 4 (high nibble)
    .res 8, 0

.segment "ZEROPAGE"
ptr:     .res 2
endpage: .res 1

; The MMC3 powers up with the last 8 KiB bank fixed at $E000: all code lives there.
.segment "CODE"
reset:
    sei
    cld
    ldx #$FF
    txs
    lda #$00
    sta $2000               ; no NMI
    sta $2001               ; no rendering
    sta $E000               ; no MMC3 IRQ
    lda #$80
    sta $A001               ; work RAM on, writable

    lda #$02                ; console RAM $0200-$07FF; $0000-$01FF holds ptr and the stack
    ldx #$08
    jsr fill
    lda #$60                ; work RAM $6000-$7FFF
    ldx #$80
    jsr fill

    lda #5
    sta $0736               ; lives
    lda #3
    sta $0746               ; suit
    lda #42
    sta $7DA2               ; coins
    lda #1
    sta $7D9C               ; cards
    lda #0
    sta $7D9D
    lda #3
    sta $7D9E

    ldx #0                  ; items $7D80+i = i mod 14
    ldy #0
items:
    tya
    sta $7D80,x
    iny
    cpy #14
    bne :+
    ldy #0
:   inx
    cpx #28
    bne items

forever:
    jmp forever

; Fills whole pages from page A up to (not including) page X.
fill:
    sta ptr+1
    stx endpage
    ldy #0
    sty ptr
@byte:
    tya
    eor ptr+1
    sta (ptr),y
    iny
    bne @byte
    inc ptr+1
    lda ptr+1
    cmp endpage
    bne @byte
    rts

nmi:
irq:
    rti

.segment "VECTORS"
    .word nmi, reset, irq
