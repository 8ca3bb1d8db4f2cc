// placeholder: filled in by the colour-engine work
