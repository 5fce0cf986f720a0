import { styled } from "./styled";

export const Card = styled("div", "rounded-xl border bg-card text-sm text-card-foreground");
