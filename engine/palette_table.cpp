// Filled in by the palette table.
