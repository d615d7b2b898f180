% Written by hand: the table is made from the program's own when the
% package is built.
\name{quarvel_inputs}
\alias{quarvel_inputs}
\title{The inputs of a design}
\usage{
quarvel_inputs()
}
\value{
A data frame with columns \code{name}, \code{caption}, \code{meaning},
\code{kind} (\code{"whole"} or \code{"real"}), \code{minimum}, \code{maximum}
and \code{initial}.
}
\description{
The seventeen inputs \code{\link{quarvel_design}()} takes by name, as the
program's own table holds them. Times are days (a string may carry a unit:
\code{"24m"}, \code{"2y"}); mortalities and magnitudes are spread over the
follow-up span, the smaller of \code{CensorAfter} and \code{MaximumTrialLength}
(see the meanings). \code{CensorAfter} left out sets no per-subject limit:
every subject is followed to the end of the trial (its initial value here). Besides these, a design takes \code{EventMedian},
\code{EventShare}, \code{LossMedian} and \code{LossShare} (hazards in plain
terms), \code{RecruitmentRates}, \code{EffectDelay}, \code{EarlyRelativeRisk},
\code{SignificanceLevel} and \code{TargetPower}.

\Sexpr[stage=build,results=rd]{quarvel:::inputs_rd()}
}
\examples{
quarvel_inputs()[, c("name", "minimum", "maximum", "initial")]
}
